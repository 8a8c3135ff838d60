/// The split of CurrentPath, which many procedures take before they act.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// CurDir, CurName and CurExt := the split of CurrentPath.
void SplitCurrentPath(RunState& rs);

}  // namespace pixo
