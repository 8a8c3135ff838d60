#include "support/lzh_writer.h"

#include <vector>

#include "crc16.h"
#include "platform/sjis.h"

namespace test_support {

namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Splits a stored name at its last separator (a '\\' that is no second byte
// of a double-byte character) into the directory part, its separators made
// 0xFF as extended headers hold them, and the file name.
void SplitName(const std::string& stored, std::string* dir, std::string* name) {
  size_t start = 0;
  for (pixo::SjisChar c : pixo::SjisChars(stored)) {
    if (c.Is('\\')) start = c.pos + 1;
  }
  *dir = stored.substr(0, start);
  *name = stored.substr(start);
  std::vector<size_t> separators;
  for (pixo::SjisChar c : pixo::SjisChars(*dir)) {
    if (c.Is('\\')) separators.push_back(c.pos);
  }
  for (size_t at : separators) (*dir)[at] = static_cast<char>(0xFF);
}

// An extended header: its type and data, the next one's size left to the caller.
std::string Extended(uint8_t type, const std::string& data) {
  std::string ext;
  Put16(&ext, static_cast<uint32_t>(data.size() + 3));
  ext.push_back(static_cast<char>(type));
  ext += data;
  return ext;
}

uint16_t DataCrc(const LzhEntry& e) {
  uint16_t crc = lha::UpdateCrc16(0, e.data.data(), e.data.size());
  return e.wrong_crc ? crc ^ 0x5555 : crc;
}

// Level 2: the whole header's size first, the name in an extended header
// (type 1) and the directory part in another (type 2).
std::string LevelTwo(const LzhEntry& e) {
  std::string dir, name;
  SplitName(e.name, &dir, &name);
  std::string ext = Extended(1, name);
  if (!dir.empty()) ext += Extended(2, dir);
  Put16(&ext, 0);
  std::string h;
  h += e.method;
  Put32(&h, static_cast<uint32_t>(e.data.size()));
  Put32(&h, static_cast<uint32_t>(e.data.size()));
  Put32(&h, 946814400);  // 2000-01-02 12:00 UTC
  h.push_back(0x20);
  h.push_back(2);
  Put16(&h, DataCrc(e));
  h.push_back('M');  // made on MS-DOS
  std::string out;
  Put16(&out, static_cast<uint32_t>(2 + h.size() + ext.size()));
  return out + h + ext + e.data;
}

// Levels 0 and 1 share the base header; level 1 keeps only the file name
// there and the directory part in an extended header, which the compressed
// size counts.
std::string LevelZeroOrOne(const LzhEntry& e) {
  std::string dir, name = e.name, ext;
  if (e.level == 1) {
    SplitName(e.name, &dir, &name);
    if (!dir.empty()) ext = Extended(2, dir);
    Put16(&ext, 0);
  }
  std::string h;  // from the method on; size and checksum go in front
  h += e.method;
  Put32(&h, static_cast<uint32_t>(ext.size() - (e.level == 1 ? 2 : 0) + e.data.size()));
  Put32(&h, static_cast<uint32_t>(e.data.size()));                            // original size
  Put32(&h, (uint32_t{(2000 - 1980) << 9 | 1 << 5 | 2} << 16) | (12 << 11));  // 2000-01-02 12:00
  h.push_back(static_cast<char>(e.level == 1 ? 0x20 : e.attribute));
  h.push_back(static_cast<char>(e.level));
  h.push_back(static_cast<char>(name.size()));
  h += name;
  Put16(&h, DataCrc(e));
  if (e.level == 1) {
    h.push_back('M');  // made on MS-DOS
    // The first extended header's size ends the base header.
    h += ext.substr(0, 2);
    ext.erase(0, 2);
  }
  uint8_t sum = 0;
  for (char c : h) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  std::string out;
  out.push_back(static_cast<char>(h.size()));
  out.push_back(static_cast<char>(sum));
  return out + h + ext + e.data;
}

}  // namespace

std::string MakeLzh(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& e : entries) out += e.level == 2 ? LevelTwo(e) : LevelZeroOrOne(e);
  out.push_back(0);
  return out;
}

}  // namespace test_support
