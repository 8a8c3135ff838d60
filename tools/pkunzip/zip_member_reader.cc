#include "zip_member_reader.h"

#include <archive.h>
#include <archive_entry.h>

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

la_ssize_t ReadMember(archive*, void* client, const void** out) {
  auto* s = static_cast<MemberStream*>(client);
  if (s->header_sent < s->header.size()) {
    *out = s->header.data() + s->header_sent;
    size_t n = s->header.size() - s->header_sent;
    s->header_sent = s->header.size();
    return static_cast<la_ssize_t>(n);
  }
  size_t want = s->data_left < sizeof s->buffer ? s->data_left : sizeof s->buffer;
  size_t n = want ? std::fread(s->buffer, 1, want, s->file) : 0;
  s->data_left -= n;
  *out = s->buffer;
  return static_cast<la_ssize_t>(n);
}

}  // namespace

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
  uint8_t fixed[30];
  bool ok = fseeko(f, static_cast<off_t>(member.local_header_offset), SEEK_SET) == 0 &&
            std::fread(fixed, 1, 30, f) == 30 && std::memcmp(fixed, "PK\x03\x04", 4) == 0;
  if (ok) {
    size_t variable = size_t{Get16(fixed + 26)} + Get16(fixed + 28);  // name and extra field
    s.header.assign(fixed, fixed + 30);
    s.header.resize(30 + variable);
    ok = std::fread(s.header.data() + 30, 1, variable, f) == variable;
  }
  if (!ok) {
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
  archive_read_support_format_zip_streamable(a);
  bool result = false;
  archive_entry* entry = nullptr;
  if (archive_read_open(a, &s, nullptr, ReadMember, nullptr) != ARCHIVE_OK ||
      archive_read_next_header(a, &entry) < ARCHIVE_WARN) {
    *error = std::string("damaged entry: ") + archive_error_string(a);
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
      if (r < ARCHIVE_WARN) {
        const char* why = archive_error_string(a);
        *error = std::string("damaged entry: ") + (why ? why : "cannot be decoded");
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
