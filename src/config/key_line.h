/// The setting lines of pixo.def: "@EXEC=", "@LZH=" and "@ZIP=".
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

namespace pixo {

/// Applies line when it begins with one of the keys (exact bytes, upper
/// case): its value, the rest of the line up to 79 bytes and possibly
/// empty, replaces the setting and marks it set. Other lines change
/// nothing.
void ApplyKeyLine(RunState& rs, const Text255& line);

}  // namespace pixo
