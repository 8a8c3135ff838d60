/// Destination preparation: the destination and author directories, and
/// the companions of -a.
#pragma once

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Makes the destination directory and (in batch mode) the author
/// directory, with the etc and "pixo.etc" fallbacks, and copies the file
/// named by CurrentPath (with -a, every file of its base name). What came
/// of it (the worst of the copies with -a).
[[nodiscard]] FileOutcome FileIntoDestination(RunState& rs);

/// FileIntoDestination for a file that the filer erases after it (its move,
/// or its delete with -n): the copy is proven and put on the disk, and the
/// outcome's proof says whether the file may go.
[[nodiscard]] FileOutcome FileBeforeErase(RunState& rs);

}  // namespace pixo
