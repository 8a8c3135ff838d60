// One legacy member from a ZIP file on disk: its local header, its
// compressed bytes, the decoder of its method, and the CRC-32 check.

#include <zlib.h>

#include <cstdio>
#include <memory>

#include "legacy_codecs.h"

namespace pkunzip {
namespace {

constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr size_t kLocalSize = 30;
constexpr uint16_t kEncryptedFlag = 0x0001;

/// A ByteSource over a file opened for reading.
class FileSource : public ByteSource {
 public:
  bool Open(const std::string& path) {
    file_.reset(std::fopen(path.c_str(), "rb"));
    if (!file_ || std::fseek(file_.get(), 0, SEEK_END) != 0) return false;
    long size = std::ftell(file_.get());
    if (size < 0) return false;
    size_ = static_cast<uint64_t>(size);
    return true;
  }
  uint64_t Size() const override { return size_; }
  bool Read(uint64_t offset, size_t length, uint8_t* out) const override {
    if (offset > size_ || length > size_ - offset) return false;
    if (std::fseek(file_.get(), static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fread(out, 1, length, file_.get()) == length;
  }

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  std::unique_ptr<std::FILE, Closer> file_;
  uint64_t size_ = 0;
};

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

uint32_t Crc32(const std::vector<uint8_t>& bytes) {
  uLong crc = crc32(0L, Z_NULL, 0);
  size_t done = 0;
  // zlib takes lengths as uInt; feed large members in pieces.
  while (done < bytes.size()) {
    size_t piece = std::min<size_t>(bytes.size() - done, 1u << 30);
    crc = crc32(crc, bytes.data() + done, static_cast<uInt>(piece));
    done += piece;
  }
  return static_cast<uint32_t>(crc);
}

}  // namespace

bool IsLegacyMethod(uint16_t method) {
  return method >= 1 && method <= 6;
}

bool ReadMemberData(const ByteSource& source, const ZipMember& member, std::vector<uint8_t>* data,
                    std::string* error) {
  uint8_t local[kLocalSize];
  if (!source.Read(member.local_header_offset, kLocalSize, local) ||
      (local[0] | local[1] << 8 | local[2] << 16 | static_cast<uint32_t>(local[3]) << 24) !=
          kLocalSignature) {
    *error = "local header missing";
    return false;
  }
  uint64_t start = member.local_header_offset + kLocalSize + Get16(local + 26) + Get16(local + 28);
  if (start > source.Size() || member.compressed_size > source.Size() - start) {
    *error = "compressed data runs past the end of the file";
    return false;
  }
  data->resize(static_cast<size_t>(member.compressed_size));
  if (!source.Read(start, data->size(), data->data())) {
    *error = "cannot read the compressed data";
    return false;
  }
  return true;
}

bool DecodeLegacyStream(uint16_t method, uint16_t flags, std::span<const uint8_t> data,
                        uint64_t size, std::vector<uint8_t>* out, std::string* error) {
  switch (method) {
    case 1:
      return Unshrink(data, size, out, error);
    case 2:
    case 3:
    case 4:
    case 5:
      return Unreduce(data, method - 1, size, out, error);
    case 6:
      return Explode(data, flags, size, out, error);
    default:
      *error = "not a legacy compression method";
      return false;
  }
}

bool ReadZipDirectory(const std::string& path, std::vector<ZipMember>* members,
                      std::string* error) {
  FileSource source;
  if (!source.Open(path)) {
    *error = "cannot open " + path;
    return false;
  }
  return ParseZipDirectory(source, members, error);
}

bool DecodeLegacyMember(const std::string& path, const ZipMember& member, std::vector<uint8_t>* out,
                        std::string* error) {
  out->clear();
  FileSource source;
  if (!source.Open(path)) {
    *error = "cannot open " + path;
    return false;
  }
  return DecodeLegacyMemberFrom(source, member, out, error);
}

bool DecodeLegacyMemberFrom(const ByteSource& source, const ZipMember& member,
                            std::vector<uint8_t>* out, std::string* error) {
  out->clear();
  if (!IsLegacyMethod(member.method)) {
    *error = "not a legacy compression method";
    return false;
  }
  if (member.flags & kEncryptedFlag) {
    *error = "encrypted member";
    return false;
  }
  std::vector<uint8_t> data;
  if (!ReadMemberData(source, member, &data, error)) return false;
  if (!DecodeLegacyStream(member.method, member.flags, data, member.size, out, error)) {
    out->clear();
    return false;
  }
  if (Crc32(*out) != member.crc32) {
    out->clear();
    *error = "CRC-32 mismatch";
    return false;
  }
  return true;
}

}  // namespace pkunzip
