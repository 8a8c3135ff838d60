/// The bounds every path and command tail of a run is held to.
#pragma once

#include "platform/text.h"

namespace pixo {

inline constexpr int kPathBound = 79;     // a whole path
inline constexpr int kDirPartBound = 67;  // the directory part of a path
inline constexpr int kTailBound = 126;    // a program's command tail
inline constexpr int kLongestName = 12;   // an 8.3 name with its dot

/// The texts of those bounds: a path, or any text field of the same bound
/// (an author name, an option value, a program name); a directory part; a
/// command tail.
using PathText = Text<kPathBound>;
using DirPartText = Text<kDirPartBound>;
using TailText = Text<kTailBound>;

}  // namespace pixo
