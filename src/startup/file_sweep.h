/// The file sweep: the pattern expanded into the file list, and the road
/// each file takes.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Lists the files of the pattern and hands each to ProcessFile; ends the
/// process with status 0 after the last one.
[[noreturn]] void RunFileSweep(RunState& rs);

/// Handles the file named by CurrentPath: the filer loop, an archive, or a
/// plain image.
void ProcessFile(RunState& rs);

}  // namespace pixo
