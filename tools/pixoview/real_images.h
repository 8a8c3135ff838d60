/// The real pictures of tests/data/images that the viewer's tests decode and
/// show: MAG files of an outside encoder with their expected pixels, and a PI
/// file with its rendering.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testing/test_data.h"

namespace pixoview::test {

/// The host path of tests/data/images/<name>.
inline std::string RealImage(const std::string& name) {
  return pixo_testing::TestDataPath("images/" + name);
}

/// Its bytes; a missing or empty file fails the test that reads it.
inline std::vector<uint8_t> ReadRealImage(const std::string& name) {
  const std::string bytes = pixo_testing::ReadTestData("images/" + name);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

}  // namespace pixoview::test
