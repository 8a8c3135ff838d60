/// The drive number of the destination directory.
#pragma once

#include <cstdint>

#include "platform/text.h"

namespace pixo {

/// The drive that dir begins with: 1 for A: (in either letter case), 2 for
/// B:, ...; 0 for an empty dir, the current drive. Only the first byte is
/// looked at: a dir without a drive letter is refused later, when the
/// destination is prepared.
inline uint8_t DestDriveNumber(const Text<128>& dir) {
  if (dir.Empty()) return 0;
  int code = dir.At(1) - 64;
  if (code > 32) code = dir.At(1) - 96;  // lower-case letters
  return static_cast<uint8_t>(code);
}

}  // namespace pixo
