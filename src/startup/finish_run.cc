/*
 * Marks the tally finished before ending the process with its status.
 */
#include "startup/finish_run.h"

#include "state/run_error.h"

namespace pixo {

void FinishRun(RunState& rs) {
  rs.Tally.finished = true;
  EndProcess(rs, rs.Tally.status);
}

}  // namespace pixo
