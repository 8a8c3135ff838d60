// The central directory of a ZIP file: found through the end record at the
// back (behind an archive comment of up to 64K), with the Zip64 records when
// a field overflows. When a stub sits in front of the archive (a
// self-extracting program), every recorded offset is short by its length;
// the distance between where the directory is said to start and where it
// really ends before the end record gives that length.

#include <algorithm>
#include <cstring>
#include <utility>

#include "legacy_codecs.h"

namespace pkunzip {
namespace {

constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr size_t kEndSize = 22;
constexpr size_t kZip64LocatorSize = 20;
constexpr size_t kZip64EndSize = 56;
constexpr size_t kCentralSize = 46;
constexpr size_t kMaxComment = 0xffff;

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}
uint32_t Get32(const uint8_t* p) {
  return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16;
}
uint64_t Get64(const uint8_t* p) {
  return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32;
}

struct EndRecord {
  uint64_t position = 0;  // of the end record (or the Zip64 one) in the file
  uint64_t entries = 0;
  uint64_t directory_size = 0;
  uint64_t directory_offset = 0;
};

// The last end record whose comment length reaches exactly to the end of the
// file; failing that, the last signature at all (a comment cut short).
bool FindEndRecord(const ByteSource& source, EndRecord* end, std::string* error) {
  uint64_t size = source.Size();
  if (size < kEndSize) {
    *error = "not a ZIP file (too short)";
    return false;
  }
  size_t tail_size = static_cast<size_t>(std::min<uint64_t>(size, kEndSize + kMaxComment));
  std::vector<uint8_t> tail(tail_size);
  uint64_t tail_start = size - tail_size;
  if (!source.Read(tail_start, tail_size, tail.data())) {
    *error = "cannot read the end of the file";
    return false;
  }
  long found = -1;
  for (long at = static_cast<long>(tail_size - kEndSize); at >= 0; --at) {
    if (Get32(&tail[at]) != kEndSignature) continue;
    if (found < 0) found = at;
    if (at + kEndSize + Get16(&tail[at + 20]) == tail_size) {
      found = at;
      break;
    }
  }
  if (found < 0) {
    *error = "not a ZIP file (no end of central directory record)";
    return false;
  }
  const uint8_t* record = &tail[found];
  end->position = tail_start + found;
  end->entries = Get16(record + 10);
  end->directory_size = Get32(record + 12);
  end->directory_offset = Get32(record + 16);

  bool overflowed = end->entries == 0xffff || end->directory_size == 0xffffffff ||
                    end->directory_offset == 0xffffffff;
  if (!overflowed || end->position < kZip64LocatorSize) return true;
  uint8_t locator[kZip64LocatorSize];
  if (!source.Read(end->position - kZip64LocatorSize, kZip64LocatorSize, locator) ||
      Get32(locator) != kZip64LocatorSignature) {
    return true;  // genuinely 0xffff entries, or a Zip64 writer that left no locator
  }
  // The locator points at the Zip64 end record; with a stub in front, that
  // pointer is short too, so fall back to the record just before the locator.
  uint8_t record64[kZip64EndSize];
  uint64_t at = Get64(locator + 8);
  if (!source.Read(at, kZip64EndSize, record64) || Get32(record64) != kZip64EndSignature) {
    at = end->position - kZip64LocatorSize - kZip64EndSize;
    if (end->position < kZip64LocatorSize + kZip64EndSize ||
        !source.Read(at, kZip64EndSize, record64) || Get32(record64) != kZip64EndSignature) {
      *error = "damaged ZIP file (Zip64 end of central directory record not found)";
      return false;
    }
  }
  end->position = at;
  end->entries = Get64(record64 + 32);
  end->directory_size = Get64(record64 + 40);
  end->directory_offset = Get64(record64 + 48);
  return true;
}

// Takes the 64-bit values of the Zip64 extra field (0x0001) for the fields
// that the 32-bit record left at their maximum, in their fixed order.
bool ApplyZip64Extra(const uint8_t* extra, size_t extra_size, uint32_t size32,
                     uint32_t compressed32, uint32_t offset32, ZipMember* member) {
  size_t at = 0;
  while (at + 4 <= extra_size) {
    uint16_t id = Get16(extra + at);
    size_t length = Get16(extra + at + 2);
    at += 4;
    if (length > extra_size - at) return false;
    if (id == 0x0001) {
      const uint8_t* field = extra + at;
      size_t used = 0;
      for (auto [value32, target] :
           {std::pair{size32, &member->size}, std::pair{compressed32, &member->compressed_size},
            std::pair{offset32, &member->local_header_offset}}) {
        if (value32 != 0xffffffff) continue;
        if (used + 8 > length) return false;
        *target = Get64(field + used);
        used += 8;
      }
      return true;
    }
    at += length;
  }
  return true;
}

}  // namespace

bool MemorySource::Read(uint64_t offset, size_t length, uint8_t* out) const {
  if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
  if (length != 0) std::memcpy(out, bytes_.data() + offset, length);
  return true;
}

bool ParseZipDirectory(const ByteSource& source, std::vector<ZipMember>* members,
                       std::string* error) {
  members->clear();
  EndRecord end;
  if (!FindEndRecord(source, &end, error)) return false;
  if (end.directory_size > end.position) {
    *error = "damaged ZIP file (central directory larger than the file)";
    return false;
  }
  uint64_t directory_start = end.position - end.directory_size;
  if (end.directory_offset > directory_start) {
    *error = "damaged ZIP file (central directory offset past its end)";
    return false;
  }
  uint64_t stub = directory_start - end.directory_offset;
  // Each record takes at least 46 bytes, which bounds what the count may claim.
  if (end.entries > end.directory_size / kCentralSize) {
    *error = "damaged ZIP file (more members than the central directory holds)";
    return false;
  }

  std::vector<uint8_t> directory(static_cast<size_t>(end.directory_size));
  if (!source.Read(directory_start, directory.size(), directory.data())) {
    *error = "cannot read the central directory";
    return false;
  }
  members->reserve(static_cast<size_t>(end.entries));
  size_t at = 0;
  for (uint64_t n = 0; n < end.entries; ++n) {
    if (directory.size() - at < kCentralSize || Get32(&directory[at]) != kCentralSignature) {
      *error = "damaged ZIP file (bad central directory record)";
      members->clear();
      return false;
    }
    const uint8_t* record = &directory[at];
    size_t name_size = Get16(record + 28);
    size_t extra_size = Get16(record + 30);
    size_t comment_size = Get16(record + 32);
    if (directory.size() - at - kCentralSize < name_size + extra_size + comment_size) {
      *error = "damaged ZIP file (central directory record runs past its end)";
      members->clear();
      return false;
    }
    ZipMember member;
    member.made_by_system = record[5];
    member.flags = Get16(record + 8);
    member.utf8_name = (member.flags & 0x0800) != 0;
    member.method = Get16(record + 10);
    member.dos_date_time = static_cast<uint32_t>(Get16(record + 14)) << 16 | Get16(record + 12);
    member.crc32 = Get32(record + 16);
    uint32_t compressed32 = Get32(record + 20);
    uint32_t size32 = Get32(record + 24);
    uint32_t offset32 = Get32(record + 42);
    member.compressed_size = compressed32;
    member.size = size32;
    member.local_header_offset = offset32;
    member.external_attributes = Get32(record + 38);
    const char* name = reinterpret_cast<const char*>(record + kCentralSize);
    member.name.assign(name, name_size);
    if (!ApplyZip64Extra(record + kCentralSize + name_size, extra_size, size32, compressed32,
                         offset32, &member)) {
      *error = "damaged ZIP file (bad Zip64 extra field)";
      members->clear();
      return false;
    }
    if (member.local_header_offset > source.Size() - stub) {
      *error = "damaged ZIP file (member offset past the end of the file)";
      members->clear();
      return false;
    }
    member.local_header_offset += stub;
    members->push_back(std::move(member));
    at += kCentralSize + name_size + extra_size + comment_size;
  }
  return true;
}

}  // namespace pkunzip
