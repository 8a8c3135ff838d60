/// Writes small ZIP archives for the tests: stored members with a chosen
/// name, flags and origin, which is all a test needs to show a naming rule.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pkunzip_testing {

struct ZipEntry {
  std::string name;  // stored name bytes
  std::string data;
  bool utf8 = false;            // general purpose flag bit 11
  uint32_t unix_mode = 0;       // made on Unix with this mode when not 0
  uint32_t dos_attributes = 0;  // made on MS-DOS with these attributes otherwise
  bool encrypted = false;       // flag bit 0 (the data is left as it is)
};

std::string MakeZip(const std::vector<ZipEntry>& entries);

}  // namespace pkunzip_testing
