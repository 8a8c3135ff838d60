/// Author name cleaning: from the raw header text to a directory name of at
/// most eight bytes.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Turns the raw author text in UserName into a directory name.
void CleanAuthorName(RunState& rs);

/// Maps UserName through the alias table (every entry, in table order).
void LookupAlias(RunState& rs);

/// Replaces UserName by the etc directory name when no directory of that
/// name can be made in the current directory.
void ApplyEtcFallback(RunState& rs);

}  // namespace pixo
