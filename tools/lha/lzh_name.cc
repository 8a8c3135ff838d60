#include "lzh_name.h"

#include <cstdint>
#include <string_view>

#include "platform/sjis.h"

namespace lha {

namespace {

bool IsLead(char c) {
  return pixo::IsSjisLeadByte(static_cast<uint8_t>(c));
}

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// The extended headers from the size field at `at` on: each is its type,
// its data, then the next one's size. Finds the data of the first of `type`.
std::string_view Extended(const uint8_t* raw, size_t size, size_t at, uint8_t type) {
  if (at + 2 > size) return {};
  size_t length = Get16(raw + at);
  at += 2;
  while (length >= 3 && at + length <= size) {
    if (raw[at] == type)
      return std::string_view(reinterpret_cast<const char*>(raw) + at + 1, length - 3);
    size_t next = Get16(raw + at + length - 2);
    at += length;
    length = next;
  }
  return {};
}

// The path as the header stores it, '\' between its components: the name
// field of a level-0 header; the directory (extended header type 2, 0xFF
// between components) followed by the name field of a level-1 one or the
// name extended header (type 1) of a level-2 one. Empty when there is none.
std::string RawPath(const LHAFileHeader& h) {
  const uint8_t* raw = h.raw_data;
  size_t size = raw ? h.raw_data_len : 0;
  std::string_view name, dir;
  if (h.header_level <= 1) {
    if (size < 22 || 22 + size_t{raw[21]} > size) return {};
    name = std::string_view(reinterpret_cast<const char*>(raw) + 22, raw[21]);
    name = name.substr(0, name.find('\0'));
    // After the name: its CRC, the system byte, the first extended size.
    if (h.header_level == 1) dir = Extended(raw, size, 22 + size_t{raw[21]} + 3, 2);
  } else if (h.header_level == 2) {
    name = Extended(raw, size, 24, 1);
    dir = Extended(raw, size, 24, 2);
  } else {
    return {};
  }
  std::string path;
  for (char c : dir) path += static_cast<uint8_t>(c) == 0xFF ? '\\' : c;
  if (!dir.empty() && static_cast<uint8_t>(dir.back()) != 0xFF) path += '\\';
  path += name;
  return path;
}

bool HasCapital(const char* s) {
  for (; s && *s; ++s) {
    if (*s >= 'A' && *s <= 'Z') return true;
  }
  return false;
}

bool HasLeadByte(std::string_view s) {
  for (char c : s) {
    if (IsLead(c)) return true;
  }
  return false;
}

// The stored path with '/' for its separators: only a single-byte '\' or
// '/' separates, a 0x5C second byte belongs to its character. The ASCII
// letters of the directory part and of the file name are put in lower case
// where liblhasa did so with the part it took for them (it lowers a part
// that has no small letter).
std::string Restored(std::string_view stored, bool lower_directory, bool lower_name) {
  size_t name_start = 0;
  for (pixo::SjisChar c : pixo::SjisChars(stored)) {
    if (c.Is('\\') || c.Is('/')) name_start = c.pos + 1;
  }
  std::string out;
  for (pixo::SjisChar c : pixo::SjisChars(stored)) {
    if (c.IsDoubleByte()) {
      out.append(stored.substr(c.pos, 2));
    } else if (c.Is('\\') || c.Is('/')) {
      out += '/';
    } else {
      const char b = static_cast<char>(c.first);
      out += (c.pos < name_start ? lower_directory : lower_name) ? pixo::AsciiLower(b) : b;
    }
  }
  return out;
}

}  // namespace

std::string StoredName(const LHAFileHeader& header) {
  std::string given;
  if (header.path) given += header.path;
  if (header.filename) given += header.filename;
  std::string stored = RawPath(header);
  // Without double-byte characters liblhasa's name is right as it is.
  if (HasLeadByte(stored)) {
    bool lower_name = !HasCapital(header.filename);
    bool lower_directory = header.path ? !HasCapital(header.path) : lower_name;
    return Restored(stored, lower_directory, lower_name);
  }
  // No stored name to go by: a '/' right after a lead byte was the
  // character's 0x5C second byte, as '/' is never a second byte of Shift-JIS.
  for (pixo::SjisChar c : pixo::SjisChars(given)) {
    if (c.IsDoubleByte() && given[c.pos + 1] == '/') given[c.pos + 1] = '\\';
  }
  return given;
}

}  // namespace lha
