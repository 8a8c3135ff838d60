/// pixo's own diagnostics: every line that is not one of the program's
/// messages goes to standard error, one line each, beginning "pixo: ".
/// Standard output keeps exactly the program's messages.
///
/// Diagnostics may be longer than any bounded text (a host path alone can
/// be), so they are built as std::string; they never feed back into a path
/// or a decision of the logic.
#pragma once

#include <string>
#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// Writes "pixo: " + text + line end to standard error. Control bytes in
/// text (from file names, headers, settings) are shown escaped, so nothing
/// taken from outside reaches the terminal as a control sequence. A failed
/// write is ignored: a diagnostic never ends the run.
void Diagnose(RunState& rs, std::string_view text);

/// The DOS path for a diagnostic, with the host path it names in
/// parentheses where there is one: "D:\PICS\TAMA (/srv/sorted/Tama)".
std::string DosAndHostPath(RunState& rs, std::string_view dos_path);

}  // namespace pixo
