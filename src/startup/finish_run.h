/// The end of a run: once, after the last pattern was swept.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Writes the summary of a batch run and ends the process with the status
/// the tally holds.
[[noreturn]] void FinishRun(RunState& rs);

}  // namespace pixo
