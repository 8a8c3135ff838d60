/// Building small legacy streams by hand in the tests: bits written least
/// significant first, as the decoders read them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pkunzip {

class BitWriter {
 public:
  /// `count` bits of `value`, lowest first.
  BitWriter& Bits(uint32_t value, int count) {
    for (int i = 0; i < count; ++i) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (used_ % 8));
      ++used_;
    }
    return *this;
  }
  /// A Shannon-Fano code of `length` bits, most significant bit first.
  BitWriter& Code(uint32_t code, int length) {
    for (int i = length - 1; i >= 0; --i) Bits((code >> i) & 1, 1);
    return *this;
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  int used_ = 0;
};

inline std::string AsText(const std::vector<uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace pkunzip
