/// The line that reports a file left out of the collection.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Writes CurrentPath followed by "はコピー出来ませんでした." (was not
/// copied) and a line end; a file the filer waits to delete is kept.
void ReportNotCopied(RunState& rs);

}  // namespace pixo
