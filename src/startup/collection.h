/// The whole command line's files: every file argument in turn, a
/// directory as the collection in it, with -r the tree below it.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Sweeps each file argument in its order, in one run: a pattern (or one
/// file) as it stands; a directory as its MAG, PI and FAR images, then its
/// LZH and ZIP archives, each as the pattern of its extension would; with
/// -r, the same in every directory below it, in name order, depth first,
/// never through a link and never into the destination, the temporary
/// base or the work directory. A pattern with -r is swept in every
/// directory of the tree below its own. In filer mode each pattern's list
/// is walked in turn, until q. Returns after the last one; the run ends in
/// FinishRun.
void SweepCollection(RunState& rs);

}  // namespace pixo
