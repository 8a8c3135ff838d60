#include "report.h"

#include <cstdio>
#include <string>

namespace archive_common {

namespace {

void AppendEscaped(std::string* line, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  for (char c : text) {
    unsigned char b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7f) {
      *line += "\\x";
      *line += kHex[b >> 4];
      *line += kHex[b & 15];
    } else {
      *line += c;
    }
  }
}

}  // namespace

std::string Escaped(std::string_view text) {
  std::string shown;
  AppendEscaped(&shown, text);
  return shown;
}

void Report(std::string_view program, std::string_view subject, std::string_view message) {
  std::string line(program);
  line += ": ";
  if (!subject.empty()) {
    AppendEscaped(&line, subject);
    line += ": ";
  }
  AppendEscaped(&line, message);
  line += '\n';
  std::fflush(stdout);  // keep the order of the two streams on one terminal
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace archive_common
