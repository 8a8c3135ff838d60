/// The file sweep: the pattern expanded into the file list, and the road
/// each file takes.
#pragma once

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Lists the files of the pattern in CurrentPath and hands each to
/// ProcessFile; returns after the last one. The run ends in FinishRun.
void SweepPattern(RunState& rs);

/// The road of the file named by CurrentPath: the filer loop, an archive,
/// or a plain image. What came of it.
[[nodiscard]] FileOutcome ProcessFile(RunState& rs);

}  // namespace pixo
