/// The one line on standard error with which an archiver reports a problem.
#pragma once

#include <string>
#include <string_view>

namespace archive_common {

/// text with every control byte shown as \xHH. Entry names come from the
/// archive: a control byte in one must not reach the terminal, where it
/// could move the cursor or retitle the window. Every line an archiver
/// prints that holds a name passes it through this.
std::string Escaped(std::string_view text);

/// "PROGRAM: SUBJECT: MESSAGE" (the subject left out when empty).
void Report(std::string_view program, std::string_view subject, std::string_view message);

}  // namespace archive_common
