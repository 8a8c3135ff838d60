/// Reading the legacy ZIP streams: bits least significant first, and an
/// output buffer that never grows past the size the header records.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace pkunzip {

/// Bits of a byte stream, least significant bit of each byte first. Reading
/// past the end gives zero bits and sets Overrun(), so a decoder checks once
/// per symbol instead of once per bit.
class BitReader {
 public:
  explicit BitReader(std::span<const uint8_t> data) : data_(data) {}

  /// The next `count` bits (at most 24) as a number, first bit lowest.
  uint32_t Bits(int count) {
    while (available_ < count) {
      uint32_t byte = 0;
      if (position_ < data_.size()) {
        byte = data_[position_++];
      } else {
        overrun_ = true;
      }
      buffer_ |= byte << available_;
      available_ += 8;
    }
    uint32_t value = buffer_ & ((1u << count) - 1);
    buffer_ >>= count;
    available_ -= count;
    return value;
  }

  /// True once a read needed bits beyond the end of the data.
  bool Overrun() const { return overrun_; }

 private:
  std::span<const uint8_t> data_;
  size_t position_ = 0;
  uint32_t buffer_ = 0;
  int available_ = 0;
  bool overrun_ = false;
};

/// The decoded bytes of one member, limited to the size its header records:
/// the buffer grows with what the stream really produces, never beyond that.
class BoundedOutput {
 public:
  BoundedOutput(std::vector<uint8_t>* out, uint64_t limit) : out_(out), limit_(limit) {
    out_->clear();
    out_->reserve(static_cast<size_t>(std::min<uint64_t>(limit_, kFirstReserve)));
  }

  uint64_t Size() const { return out_->size(); }
  bool Full() const { return out_->size() >= limit_; }

  /// Appends one byte; false if the member is already complete.
  bool Put(uint8_t byte) {
    if (Full()) return false;
    Grow(1);
    out_->push_back(byte);
    return true;
  }

  /// Appends `length` bytes copied from `distance` bytes back (overlapping
  /// copies repeat, bytes before the start read as zero); false if that
  /// would run past the end of the member.
  bool CopyBack(uint64_t distance, uint64_t length) {
    if (length > limit_ - out_->size()) return false;
    Grow(length);
    for (uint64_t i = 0; i < length; ++i) {
      uint64_t size = out_->size();
      out_->push_back(distance <= size ? (*out_)[size - distance] : 0);
    }
    return true;
  }

 private:
  static constexpr uint64_t kFirstReserve = 1 << 16;

  // Doubles the capacity when needed, but not past the limit, so a member
  // never takes more memory than its recorded size.
  void Grow(uint64_t more) {
    uint64_t need = out_->size() + more;
    if (need <= out_->capacity()) return;
    uint64_t next = std::max<uint64_t>(need, out_->capacity() * 2);
    out_->reserve(static_cast<size_t>(std::min(next, limit_)));
  }

  std::vector<uint8_t>* out_;
  uint64_t limit_;
};

}  // namespace pkunzip
