#include "testing/lzh_writer.h"

#include "crc16.h"

namespace lha_testing {

namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

// Level 2: the whole header's size first, the name in an extended header
// (type 1) and the directory part in another (type 2, 0xFF between names).
std::string LevelTwo(const LzhEntry& e) {
  std::string name = e.name, dir;
  for (size_t k = name.size(); k-- > 0;) {
    if (name[k] == '\\' && !(k > 0 && static_cast<uint8_t>(name[k - 1]) >= 0x81)) {
      dir = name.substr(0, k + 1);
      name.erase(0, k + 1);
      break;
    }
  }
  for (size_t k = 0; k < dir.size(); ++k) {
    if (static_cast<uint8_t>(dir[k]) >= 0x81 && k + 1 < dir.size()) {
      ++k;  // a double-byte character, its second byte included
    } else if (dir[k] == '\\') {
      dir[k] = static_cast<char>(0xFF);
    }
  }
  std::string ext;
  Put16(&ext, static_cast<uint32_t>(name.size() + 3));
  ext.push_back(1);
  ext += name;
  if (!dir.empty()) {
    Put16(&ext, static_cast<uint32_t>(dir.size() + 3));
    ext.push_back(2);
    ext += dir;
  }
  Put16(&ext, 0);
  std::string h;
  h += e.method;
  Put32(&h, static_cast<uint32_t>(e.data.size()));
  Put32(&h, static_cast<uint32_t>(e.data.size()));
  Put32(&h, 946814400);  // 2000-01-02 12:00 UTC
  h.push_back(0x20);
  h.push_back(2);
  uint16_t crc = lha::UpdateCrc16(0, e.data.data(), e.data.size());
  if (e.wrong_crc) crc ^= 0x5555;
  Put16(&h, crc);
  h.push_back('M');  // made on MS-DOS
  std::string out;
  Put16(&out, static_cast<uint32_t>(2 + h.size() + ext.size()));
  return out + h + ext + e.data;
}

}  // namespace

std::string MakeLzh(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& e : entries) {
    if (e.level == 2) {
      out += LevelTwo(e);
      continue;
    }
    std::string h;  // from the method on; size and checksum go in front
    h += e.method;
    Put32(&h, static_cast<uint32_t>(e.data.size()));                            // compressed size
    Put32(&h, static_cast<uint32_t>(e.data.size()));                            // original size
    Put32(&h, (uint32_t{(2000 - 1980) << 9 | 1 << 5 | 2} << 16) | (12 << 11));  // 2000-01-02 12:00
    h.push_back(static_cast<char>(e.attribute));
    h.push_back(0);  // header level 0
    h.push_back(static_cast<char>(e.name.size()));
    h += e.name;
    uint16_t crc = lha::UpdateCrc16(0, e.data.data(), e.data.size());
    if (e.wrong_crc) crc ^= 0x5555;
    h.push_back(static_cast<char>(crc & 0xFF));
    h.push_back(static_cast<char>(crc >> 8));
    uint8_t sum = 0;
    for (char c : h) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    out.push_back(static_cast<char>(h.size()));
    out.push_back(static_cast<char>(sum));
    out += h;
    out += e.data;
  }
  out.push_back(0);
  return out;
}

}  // namespace lha_testing
