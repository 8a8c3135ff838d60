/// The line that closes a batch run on standard error: what the run did,
/// and where it stopped when it ended early.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Writes the summary of the batch run from rs.Tally; once per run.
void DiagnoseSummary(RunState& rs);

}  // namespace pixo
