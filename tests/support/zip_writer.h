/// Writes ZIP archives for tests and the sample collection.
///
/// MakeZip goes through libarchive's writer; every step's result is
/// checked, and a failed one throws std::runtime_error naming the step and
/// libarchive's reason, so that a test never goes on with a damaged
/// archive. The archive grows in memory as it is written.
///
/// MakeRawZip writes the bytes itself, for the header fields libarchive
/// does not let its caller choose (the flag bits, the system the archive
/// was made on, the external attributes): stored members only.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace test_support {

struct ZipMember {
  std::string name;  // stored name bytes
  std::string data;  // a symbolic link's target when symlink
  bool symlink = false;
};

struct ZipOptions {
  bool deflate = false;  // stored members unless set
  time_t mtime = 0;      // every member's time; 0 leaves it to libarchive
};

std::string MakeZip(const std::vector<ZipMember>& members, const ZipOptions& options = {});

struct RawZipEntry {
  std::string name;  // stored name bytes
  std::string data;
  bool utf8 = false;            // general purpose flag bit 11
  uint32_t unix_mode = 0;       // made on Unix with this mode when not 0
  uint32_t dos_attributes = 0;  // made on MS-DOS with these attributes otherwise
  bool encrypted = false;       // flag bit 0 (the data is left as it is)
};

std::string MakeRawZip(const std::vector<RawZipEntry>& entries);

}  // namespace test_support
