/// Destination preparation: the destination and author directories, and
/// the companions of -a.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Makes the destination directory and (in batch mode) the author
/// directory, with the etc and "pixo.etc" fallbacks, and copies the file
/// named by CurrentPath (with -a, every file of its base name).
void FileIntoDestination(RunState& rs);

}  // namespace pixo
