/// The work directory, where one archive at a time is unpacked.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Empties and removes the work directory: deletes its ordinary and
/// read-only files, returns to the temporary base and removes the
/// directory. Never reports and never stops the run; what cannot be removed
/// stays.
void CleanWorkDir(RunState& rs);

}  // namespace pixo
