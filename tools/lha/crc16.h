/// The CRC-16 that LZH archives keep of each entry's data (polynomial
/// 0x8005, bit-reversed, starting at 0).
#pragma once

#include <cstddef>
#include <cstdint>

namespace lha {

uint16_t UpdateCrc16(uint16_t crc, const void* data, size_t size);

}  // namespace lha
