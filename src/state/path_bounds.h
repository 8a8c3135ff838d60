/// The bounds every path and command tail of a run is held to.
#pragma once

namespace pixo {

inline constexpr int kPathBound = 79;     // a whole path
inline constexpr int kDirPartBound = 67;  // the directory part of a path
inline constexpr int kTailBound = 126;    // a program's command tail
inline constexpr int kLongestName = 12;   // an 8.3 name with its dot

}  // namespace pixo
