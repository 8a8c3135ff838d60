/// The line that reports a file left out of the collection.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Writes CurrentPath followed by "はコピー出来ませんでした." (was not
/// copied) and a line end, and notes in FileLeftOut that the file has no
/// copy in the destination.
void ReportNotCopied(RunState& rs);

}  // namespace pixo
