/// The one line on standard error with which an archiver reports a problem.
#pragma once

#include <string_view>

namespace archive_common {

/// "PROGRAM: SUBJECT: MESSAGE" (the subject left out when empty).
void Report(std::string_view program, std::string_view subject, std::string_view message);

}  // namespace archive_common
