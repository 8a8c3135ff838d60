/// Reads a byte range bit by bit, most significant bit first, and never past
/// its end: a read beyond it yields zero bits and marks the reader overrun,
/// so a decoder stops on damaged input instead of reading foreign memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pixoview {

class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  unsigned Bit() {
    if (pos_ >= data_.size() * 8) {
      overrun_ = true;
      return 0;
    }
    unsigned bit = (data_[pos_ / 8] >> (7 - pos_ % 8)) & 1u;
    ++pos_;
    return bit;
  }

  /// Reads count bits (at most 31) as one number, first bit highest.
  unsigned Bits(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i) value = (value << 1) | Bit();
    return value;
  }

  bool overrun() const { return overrun_; }
  size_t bits_read() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool overrun_ = false;
};

}  // namespace pixoview
