#include "zip_member_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace pkunzip {

namespace {

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bytes libarchive reads: the rewritten local header, then the data.
struct MemberStream {
  std::vector<uint8_t> header;
  size_t header_sent = 0;
  FILE* file = nullptr;
  uint64_t data_left = 0;
  uint8_t buffer[65536];
};

la_ssize_t ReadMember(archive* a, void* client, const void** out) {
  auto* s = static_cast<MemberStream*>(client);
  if (s->header_sent < s->header.size()) {
    *out = s->header.data() + s->header_sent;
    size_t n = s->header.size() - s->header_sent;
    s->header_sent = s->header.size();
    return static_cast<la_ssize_t>(n);
  }
  size_t want = s->data_left < sizeof s->buffer ? s->data_left : sizeof s->buffer;
  size_t n = want ? std::fread(s->buffer, 1, want, s->file) : 0;
  if (n < want && std::ferror(s->file)) {
    archive_set_error(a, errno, "cannot read the archive");
    return -1;
  }
  s->data_left -= n;
  *out = s->buffer;
  return static_cast<la_ssize_t>(n);
}

// The local header of member, its name and extra field included; the file
// is left at the member's data.
bool ReadLocalHeader(FILE* f, const ZipMember& member, std::vector<uint8_t>* header) {
  uint8_t fixed[30];
  if (fseeko(f, static_cast<off_t>(member.local_header_offset), SEEK_SET) != 0 ||
      std::fread(fixed, 1, 30, f) != 30 || std::memcmp(fixed, "PK\x03\x04", 4) != 0) {
    return false;
  }
  size_t variable = size_t{Get16(fixed + 26)} + Get16(fixed + 28);  // name and extra field
  header->assign(fixed, fixed + 30);
  header->resize(30 + variable);
  return std::fread(header->data() + 30, 1, variable, f) == variable;
}

// libarchive's text for its last failure; it leaves none for some refusals
// (a member that claims an encrypted central directory, for one).
std::string DamagedEntry(archive* a) {
  const char* why = archive_error_string(a);
  return std::string("damaged entry: ") + (why && *why ? why : "cannot be decoded");
}

}  // namespace

std::optional<std::string> UnicodePathName(const std::string& path, const ZipMember& member) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::vector<uint8_t> h;
  bool ok = ReadLocalHeader(f, member, &h);
  std::fclose(f);
  if (!ok) return std::nullopt;
  size_t at = 30 + Get16(h.data() + 26);
  while (at + 4 <= h.size()) {
    uint16_t tag = Get16(h.data() + at);
    size_t size = Get16(h.data() + at + 2);
    if (at + 4 + size > h.size()) break;
    const uint8_t* field = h.data() + at + 4;
    // Version 1, then the CRC-32 of the stored name it stands for: a name
    // changed since by a tool that knew nothing of the field does not match.
    if (tag == 0x7075 && size >= 5 && field[0] == 1) {
      uint32_t crc = field[1] | field[2] << 8 | field[3] << 16 | uint32_t{field[4]} << 24;
      const auto* stored = reinterpret_cast<const Bytef*>(member.name.data());
      if (crc32(0, stored, static_cast<uInt>(member.name.size())) != crc) return std::nullopt;
      return std::string(reinterpret_cast<const char*>(field + 5), size - 5);
    }
    at += 4 + size;
  }
  return std::nullopt;
}

bool DecodeMember(const std::string& path, const ZipMember& member,
                  const std::function<bool(const void*, size_t, std::string*)>& sink,
                  std::string* error) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    *error = std::string("cannot open the archive: ") + std::strerror(errno);
    return false;
  }
  MemberStream s;
  s.file = f;
  if (!ReadLocalHeader(f, member, &s.header)) {
    std::fclose(f);
    *error = "damaged entry: no local header where the directory says";
    return false;
  }
  // Sizes and CRC from the central directory; the flag for "sizes after the
  // data" cleared, so libarchive reads the member as one whole.
  uint16_t flags = Get16(s.header.data() + 6) & ~0x0008;
  s.header[6] = static_cast<uint8_t>(flags);
  s.header[7] = static_cast<uint8_t>(flags >> 8);
  Put32(s.header.data() + 14, member.crc32);
  if (member.compressed_size < 0xffffffff && member.size < 0xffffffff) {
    Put32(s.header.data() + 18, static_cast<uint32_t>(member.compressed_size));
    Put32(s.header.data() + 22, static_cast<uint32_t>(member.size));
  }
  s.data_left = member.compressed_size;

  archive* a = archive_read_new();
  if (a == nullptr) {
    std::fclose(f);
    *error = "out of memory";
    return false;
  }
  bool result = false;
  archive_entry* entry = nullptr;
  if (archive_read_support_format_zip_streamable(a) != ARCHIVE_OK ||
      archive_read_open(a, &s, nullptr, ReadMember, nullptr) != ARCHIVE_OK ||
      archive_read_next_header(a, &entry) < ARCHIVE_WARN) {
    *error = DamagedEntry(a);
  } else {
    uint64_t total = 0;
    for (;;) {
      const void* block;
      size_t size;
      la_int64_t offset;
      int r = archive_read_data_block(a, &block, &size, &offset);
      if (r == ARCHIVE_EOF) {
        result = total == member.size;
        if (!result) *error = "damaged entry: the data ends early";
        break;
      }
      if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
        *error = DamagedEntry(a);
        break;
      }
      if (static_cast<uint64_t>(offset) != total) {  // a hole: never in ZIP data
        *error = "damaged entry";
        break;
      }
      total += size;
      if (size && !sink(block, size, error)) break;
    }
  }
  archive_read_free(a);
  std::fclose(f);
  return result;
}

}  // namespace pkunzip
