/// pixo's own diagnostics: every line that is not one of the program's
/// messages goes to standard error, one line each, beginning "pixo: ".
/// Standard output keeps exactly the program's messages.
///
/// Diagnostics may be longer than any bounded text (a host path alone can
/// be), so they are built as std::string; they never feed back into a path
/// or a decision of the logic.
#pragma once

#include <cstdint>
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

/// Why an operation on dos_path failed with a DOS error code, in words:
/// "it is a directory", "permission denied", "drive E: is not mapped by
/// PIXO_DRIVES". Looks at the path again (attributes, the drive) without
/// changing anything the logic reads.
std::string WhyFailed(RunState& rs, int code, std::string_view dos_path);

/// What is wrong with the drive of dos_path (drive 0: the current one),
/// or empty when it is mapped to a directory that is there.
std::string DriveProblem(RunState& rs, uint8_t drive);

/// The drive number of a DOS path as the disk services take it: 1 = A:,
/// 0 for a path without a drive letter.
uint8_t DriveOfPath(std::string_view dos_path);

/// A count with thousands separators: "40,960".
std::string Grouped(int64_t value);

}  // namespace pixo
