#include "report.h"

#include <cstdio>
#include <string>

namespace archive_common {

void Report(std::string_view program, std::string_view subject, std::string_view message) {
  std::string line(program);
  line += ": ";
  if (!subject.empty()) {
    line += subject;
    line += ": ";
  }
  line += message;
  line += '\n';
  std::fflush(stdout);  // keep the order of the two streams on one terminal
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace archive_common
