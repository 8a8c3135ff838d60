#include "lzh_name.h"

#include <cstdint>
#include <string_view>

#include "platform/sjis.h"

namespace lha {

namespace {

bool IsLead(char c) {
  return pixo::IsSjisLeadByte(static_cast<uint8_t>(c));
}

// Start of the last component: after the last single-byte '/' or '\'.
size_t LastComponentStart(std::string_view s) {
  size_t start = 0;
  for (size_t k = 0; k < s.size(); ++k) {
    if (IsLead(s[k]) && k + 1 < s.size()) {
      ++k;
    } else if (s[k] == '/' || s[k] == '\\') {
      start = k + 1;
    }
  }
  return start;
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

// The name as the header stores it: the name field of a level-0 or level-1
// header (up to a NUL), the file name extended header (type 1) of a level-2
// one. Empty when there is none.
std::string_view RawName(const LHAFileHeader& h) {
  const uint8_t* raw = h.raw_data;
  size_t size = raw ? h.raw_data_len : 0;
  if (h.header_level <= 1) {
    if (size < 22 || 22 + size_t{raw[21]} > size) return {};
    std::string_view name(reinterpret_cast<const char*>(raw) + 22, raw[21]);
    return name.substr(0, name.find('\0'));
  }
  if (h.header_level != 2 || size < 26) return {};
  // Each extended header: its type, its data, then the next one's size.
  size_t at = 26;
  size_t length = raw[24] | raw[25] << 8;
  while (length >= 3 && at + length <= size) {
    if (raw[at] == 1)
      return std::string_view(reinterpret_cast<const char*>(raw) + at + 1, length - 3);
    size_t next = raw[at + length - 2] | raw[at + length - 1] << 8;
    at += length;
    length = next;
  }
  return {};
}

}  // namespace

std::string StoredName(const LHAFileHeader& header) {
  std::string full;
  if (header.path) full += header.path;
  if (header.filename) full += header.filename;
  // A '/' right after a lead byte was the character's 0x5C second byte:
  // '/' is never a second byte of Shift-JIS.
  for (size_t k = 0; k + 1 < full.size(); ++k) {
    if (IsLead(full[k])) {
      if (full[k + 1] == '/') full[k + 1] = '\\';
      ++k;
    }
  }

  std::string_view raw = RawName(header);
  std::string_view raw_last = raw.substr(LastComponentStart(raw));
  size_t last_start = LastComponentStart(full);
  std::string_view last = std::string_view(full).substr(last_start);
  if (raw_last.empty() || !EqualIgnoringCase(raw_last, last)) return full;

  // Same name but for letter case: double-byte characters as stored, ASCII
  // letters as liblhasa gives them.
  std::string merged(last);
  for (size_t k = 0; k < raw_last.size(); ++k) {
    if (IsLead(raw_last[k]) && k + 1 < raw_last.size()) {
      merged[k] = raw_last[k];
      merged[k + 1] = raw_last[k + 1];
      ++k;
    }
  }
  return full.substr(0, last_start) + merged;
}

}  // namespace lha
