/// The ZIP methods of PKZIP before version 2 (shrink, reduce, implode), which
/// libarchive does not read, and the central directory reader that finds the
/// members using them. PKUNZIP.EXE sends every member of these methods here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pkunzip {

/// One member of a ZIP file as its central directory records it.
struct ZipMember {
  std::string name;        // the stored name, raw bytes
  bool utf8_name = false;  // general purpose flag bit 11
  uint16_t method = 0;
  uint16_t flags = 0;  // general purpose bit flag
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;
  uint64_t local_header_offset = 0;  // in the file, past any stub in front of the archive
  uint32_t dos_date_time = 0;        // date << 16 | time
  uint8_t made_by_system = 0;        // high byte of "version made by"
  uint32_t external_attributes = 0;
};

/// Reads the central directory (also of a file with a stub before it, such as
/// a self-extracting one). False with a clear *error for a file that is no ZIP
/// or whose directory is damaged.
bool ReadZipDirectory(const std::string& path, std::vector<ZipMember>* members, std::string* error);

/// True for the methods of PKZIP before version 2: shrink (1), reduce (2 to
/// 5), implode (6).
bool IsLegacyMethod(uint16_t method);

/// Decodes one member of a legacy method, checking its CRC-32 and size. False
/// with *error for a damaged entry (truncated stream, impossible tree, length
/// past the end, CRC mismatch) or an encrypted one.
bool DecodeLegacyMember(const std::string& path, const ZipMember& member, std::vector<uint8_t>* out,
                        std::string* error);

}  // namespace pkunzip
