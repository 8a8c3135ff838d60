#include "report.h"

#include <cstdio>
#include <string>

#include "platform/terminal_text.h"

namespace archive_common {

namespace {

// Names and messages are UTF-8 on the way out: C0, DEL and C1 controls
// are escaped.
void AppendEscaped(std::string* line, std::string_view text) {
  *line += pixo::TerminalSafe(text, false, pixo::kLowerHex);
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
