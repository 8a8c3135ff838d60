#include "testing/lzh_writer.h"

#include "crc16.h"

namespace lha_testing {

namespace {

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}

}  // namespace

std::string MakeLzh(const std::vector<LzhEntry>& entries) {
  std::string out;
  for (const LzhEntry& e : entries) {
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
