/// The free-space guard of the destination drive.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace pixo {

/// Free bytes on a drive (0 current, 1 = A:) as a signed 32-bit count; -1
/// for an invalid drive.
int32_t DiskFreeBytes(RunState& rs, uint8_t drive);

/// Returns only when the destination drive has more than 65536 bytes free;
/// otherwise prints its message, cleans the work directory and ends the
/// process with status 101.
void CheckFreeSpace(RunState& rs);

}  // namespace pixo
