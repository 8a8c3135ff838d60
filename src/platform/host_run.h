/// Running a program on the host: the DOS program path resolved, the
/// command tail turned into an argument vector, execv (never a shell), the
/// child waited for.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/host_resolve.h"

namespace pixo {

/// The arguments of a command tail: split at blanks; a word that starts
/// with the letter and colon of a mapped drive becomes the host path up to
/// its first `<`, `>` or `|` (the rest kept as it stands), existing
/// components by their host names, missing ones as given, a trailing `\`
/// as a trailing `/`; every other word converted to the locale's encoding.
std::vector<std::string> TailToArgs(HostFs& fs, std::string_view tail, bool utf8_locale);

/// Runs the program and waits for it; with namesake, a program NAME.EXE,
/// NAME.COM or NAME.BAT that is not there is run as the host executable
/// NAME of the same directory (letter case aside). 0 when it started, 3 for a missing
/// directory or an invalid name, 2 for a missing file, 5 for a directory or
/// a file without execute permission, 11 for a file of no executable
/// format. The child inherits standard input, output and error, the
/// environment and the working directory.
/// *exit_status receives the child's exit status (128 + the signal that
/// ended it), 0 when it did not start. The child leads its own process
/// group (see host_signals.h); an interactive one holds the terminal
/// while it runs.
int RunHostProgram(HostFs& fs, std::string_view program, std::string_view tail, bool utf8_locale,
                   HostNamesake namesake = HostNamesake::kNo, bool interactive = false,
                   int* exit_status = nullptr);

}  // namespace pixo
