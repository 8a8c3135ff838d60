/// The file sweep: the pattern expanded into the file list, and the road
/// each file takes.
#pragma once

#include <cstdint>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Lists the files of the pattern in CurrentPath and hands each to
/// ProcessFile; returns after the last one. The run ends in FinishRun.
/// A -c number still in *start_number picks the first file of the list,
/// and is then used up (set to 0).
void SweepPattern(RunState& rs, int16_t* start_number);

/// One pattern on its own: the -c number of the options applies to it.
void SweepPattern(RunState& rs);

/// The road of the file named by CurrentPath: the filer loop, an archive,
/// or a plain image. What came of it.
[[nodiscard]] FileOutcome ProcessFile(RunState& rs);

}  // namespace pixo
