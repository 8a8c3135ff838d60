/// Writes small LZH archives for the tests: stored (-lh0-) data under
/// level-0, level-1 or level-2 headers, which is all a test needs to show a
/// naming or error rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct LzhEntry {
  std::string name;  // stored name bytes, '\' as separator
  std::string data;
  uint8_t attribute = 0x20;  // MS-DOS attribute byte
  bool wrong_crc = false;    // store a CRC that does not match the data
  std::string method = "-lh0-";
  int level = 0;  // 0; 1: the directory part in an extended header; 2: the name too
};

/// A whole archive: the entries and the end mark.
std::string MakeLzh(const std::vector<LzhEntry>& entries);

}  // namespace test_support
