/// The work directory, where one archive at a time is unpacked.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// WorkDir := TmpBase + "$pixo$", and whether it may be used in this run
/// (WorkDirState): only when it leaves room for "\" and an 8.3 name within
/// 79 bytes, when TmpBase names an existing directory (given, without
/// wildcards) and when no link, file or directory of another user stands
/// in its place. The last of these is said at once; the others when the
/// first archive comes (ReportWorkDirUnusable).
void DecideWorkDir(RunState& rs, bool base_given);

/// True when the archive road has its work directory in this run.
bool WorkDirUsable(const RunState& rs);

/// Says once in the run why archives are skipped.
void ReportWorkDirUnusable(RunState& rs);

/// Removes the work directory with everything an archiver left in it
/// (hidden and read-only files, names that differ only in case,
/// subdirectories, links, which go as links), after returning to the
/// temporary base. Never follows a link: a work directory that is not
/// this user's own is left untouched and turns the archive road off for
/// the run. Never stops the run.
void CleanWorkDir(RunState& rs);

/// Takes the lock of the work directory for the rest of the run (the lock
/// file "$pixo$.lck" beside it in the temporary base). When another run
/// holds it, says so in one line and waits until that run ends. Where no
/// lock can be had (the lock file cannot be a regular file of this user's
/// own), the run ends with status 5 rather than go on unguarded.
void LockWorkDir(RunState& rs);

}  // namespace pixo
