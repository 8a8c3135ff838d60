/// Filer mode: one visit of a file, its prompt and keys, and the walk over
/// the file list.
#pragma once

#include <cstdint>
#include <string_view>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Shows the file named by CurrentPath and acts on one key. What came of
/// the file; q ends the sweep.
[[nodiscard]] FileOutcome VisitFile(RunState& rs);

/// Visits the current entry, walks back over deleted entries on the back
/// key; the last entry, like q, ends the sweep.
[[nodiscard]] FileOutcome RunFilerLoop(RunState& rs);

void ShowFilerHelp(RunState& rs);

/// Writes text without a line end and flushes, so it shows before a key is read.
void ShowPrompt(RunState& rs, std::string_view text);

uint8_t ReadKeyNoEcho(RunState& rs);

}  // namespace pixo
