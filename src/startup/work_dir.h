/// The work directory, where one archive at a time is unpacked.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Empties and removes the work directory: deletes its ordinary and
/// read-only files, returns to the temporary base and removes the
/// directory. Never reports and never stops the run; what cannot be removed
/// stays.
void CleanWorkDir(RunState& rs);

/// Takes the lock of the work directory for the rest of the run (the lock
/// file "$pixo$.lck" beside it in the temporary base). When another run
/// holds it, says so in one line and waits until that run ends. Where no
/// lock can be had (the base cannot hold the lock file) the run goes on
/// without one.
void LockWorkDir(RunState& rs);

}  // namespace pixo
