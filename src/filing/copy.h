/// Copying one file into the destination.
#pragma once

#include "filing/copy_proof.h"
#include "platform/text.h"
#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Copies the file named by CurrentPath to its target below the destination,
/// never over a present file: identical files stay, different ones make the
/// copy take .000 to .009. Carries date-time and attributes; moves in batch
/// move mode. What came of it: copied, moved, stayed, not copied, or failed
/// (said on standard error, the file left as it is); where the file is
/// erased after it, what proves its copy.
[[nodiscard]] FileOutcome CopyOneFile(RunState& rs, SourceFate fate);

/// The separator between the destination and what lies below it: empty when the destination
/// is empty, a bare drive ("D:") or ends with `\`; otherwise `\`.
Text<1> DestSeparator(const RunState& rs);

}  // namespace pixo
