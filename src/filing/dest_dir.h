/// How the destination directory text ends, for joining names below it.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// True when the destination ends with a `\` separator. A 0x5C that is the second
/// byte of a Shift-JIS character (as in 表) is part of that character and
/// no separator: a destination named D:\表 still needs one.
bool DestDirEndsWithBackslash(const RunState& rs);

}  // namespace pixo
