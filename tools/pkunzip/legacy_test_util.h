/// Helpers of the legacy decoder tests: small streams built by hand (bits
/// written least significant first, as the decoders read them), the real
/// archives of tests/data, and Info-ZIP's unzip as an oracle.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "testing/test_data.h"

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

inline std::string DataPath(const char* name) {
  return pixo_testing::TestDataPath(std::string("zip/") + name);
}

/// The bytes of a real archive; a missing one fails the test.
inline std::vector<uint8_t> ReadData(const char* name) {
  const std::string bytes = pixo_testing::ReadTestData(std::string("zip/") + name);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

/// What `unzip -p` writes for one member.
inline std::vector<uint8_t> UnzipOracle(const std::string& archive, const std::string& name) {
  std::string command = "unzip -p '" + archive + "' '" + name + "' 2>/dev/null";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<uint8_t> bytes;
  if (!pipe) return bytes;
  uint8_t buffer[65536];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  return bytes;
}

}  // namespace pkunzip
