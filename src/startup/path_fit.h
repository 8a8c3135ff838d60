/// Paths given at start-up that the run would have to cut to store: the
/// run ends before anything is read or made, rather than work on the
/// shorter path, which names another place.
#pragma once

#include <string_view>

#include "state/path_bounds.h"
#include "state/run_state.h"

namespace pixo {

/// Says which path does not fit, and ends the run with status 3.
[[noreturn]] void RefusePathTooLong(RunState& rs, std::string_view what, std::string_view path,
                                    int bound);

/// A file argument as given (a DOS path): it must fit 79 bytes as given
/// and once expanded, and its expanded directory part 67 bytes. The
/// expanded path, or the run ends.
PathText ExpandFileArgument(RunState& rs, const Text255& given);

/// CurrentPath := the first file argument (expanded), or the current
/// directory when none is named (the usage text follows).
void TakePattern(RunState& rs, const PathText& first);

/// Every target the run can build, the destination + separator + a directory below
/// it (an author name of 8 bytes, the etc directory name or "pixo.etc") +
/// "\" + an 8.3 name, must fit 79 bytes; otherwise the run ends.
void CheckTargetsFit(RunState& rs);

/// A destination without a drive letter (-dPICS, -d\PICS) names no place
/// the run could file into: the run ends with status 2 before anything is
/// made.
void CheckDestinationDrive(RunState& rs);

}  // namespace pixo
