/// The pieces behind legacy.h, on bytes in memory: the three decoders of the
/// methods of PKZIP before version 2 and the central directory parser over a
/// random-access byte source. Separate so that tests and fuzz targets can feed
/// them arbitrary bytes without a file.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "legacy.h"

namespace pkunzip {

/// Random access to the bytes of a ZIP file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual uint64_t Size() const = 0;
  /// Reads exactly `length` bytes at `offset`; false if they are not all there.
  virtual bool Read(uint64_t offset, size_t length, uint8_t* out) const = 0;
};

/// A ByteSource over bytes in memory (tests, fuzzing).
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  uint64_t Size() const override { return bytes_.size(); }
  bool Read(uint64_t offset, size_t length, uint8_t* out) const override;

 private:
  std::span<const uint8_t> bytes_;
};

/// Reads the central directory from `source`. Each member's
/// local_header_offset is where its local header really lies in the source,
/// already moved by the length of any stub in front of the archive.
bool ParseZipDirectory(const ByteSource& source, std::vector<ZipMember>* members,
                       std::string* error);

/// Reads the compressed bytes of `member` (after its local header) from
/// `source`, checking that the local header is there and the data fits.
bool ReadMemberData(const ByteSource& source, const ZipMember& member, std::vector<uint8_t>* data,
                    std::string* error);

/// DecodeLegacyMember on a source: reads, decodes and checks the CRC-32.
bool DecodeLegacyMemberFrom(const ByteSource& source, const ZipMember& member,
                            std::vector<uint8_t>* out, std::string* error);

/// Decodes `data` compressed with `method` (1 to 6; `flags` selects the
/// implode variant) into exactly `size` bytes, without checking the CRC.
/// False with *error when the stream is damaged or does not give `size` bytes.
bool DecodeLegacyStream(uint16_t method, uint16_t flags, std::span<const uint8_t> data,
                        uint64_t size, std::vector<uint8_t>* out, std::string* error);

/// Method 1: LZW with 9 to 13 bit codes and partial clearing.
bool Unshrink(std::span<const uint8_t> data, uint64_t size, std::vector<uint8_t>* out,
              std::string* error);

/// Methods 2 to 5 (compression factors 1 to 4): follower sets, then the
/// DLE-escaped copy sequences.
bool Unreduce(std::span<const uint8_t> data, int factor, uint64_t size, std::vector<uint8_t>* out,
              std::string* error);

/// Method 6: sliding dictionary of 4K or 8K (flag bit 1) coded with two or
/// three Shannon-Fano trees (flag bit 2).
bool Explode(std::span<const uint8_t> data, uint16_t flags, uint64_t size,
             std::vector<uint8_t>* out, std::string* error);

}  // namespace pkunzip
