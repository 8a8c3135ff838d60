/// Running a procedure of the logic in a unit test until it returns or
/// ends the process.
#pragma once

#include "platform/memory_dos.h"
#include "state/run_state.h"

namespace pixo {

/// The exit status when the procedure ended the process, -1 when it
/// returned.
template <typename Procedure>
int RunToExit(RunState& rs, Procedure procedure) {
  try {
    procedure(rs);
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
  return -1;
}

}  // namespace pixo
