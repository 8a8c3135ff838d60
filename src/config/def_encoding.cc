#include "config/def_encoding.h"

#include <cstdint>

namespace pixo {

void Utf8Check::Add(unsigned char b) {
  if (!valid_) return;
  if (pending_ > 0) {
    if (b < low_ || b > high_) {
      valid_ = false;
      return;
    }
    --pending_;
    low_ = 0x80;
    high_ = 0xBF;
    return;
  }
  if (b < 0x80) return;
  multi_byte_ = true;
  // Overlong forms, surrogates and code points past U+10FFFF are refused
  // through the range of the first continuation byte.
  if (b >= 0xC2 && b <= 0xDF) {
    pending_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    pending_ = 2;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    pending_ = 3;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  } else {
    valid_ = false;
  }
}

int DefIsUtf8(Dos& dos, std::string_view path, bool* utf8) {
  *utf8 = false;
  DosHandle handle = -1;
  int code = dos.OpenRead(path, &handle);
  if (code != kDosOk) return code;
  Utf8Check check;
  uint8_t block[512];
  bool ended = false;
  while (!ended && check.Valid()) {
    uint16_t done = 0;
    code = dos.Read(handle, block, sizeof block, &done);
    if (code != kDosOk) break;
    if (done == 0) break;
    for (uint16_t k = 0; k < done && !ended; ++k) {
      if (block[k] == 0x1A) {
        ended = true;  // nothing behind it is read
      } else {
        check.Add(block[k]);
      }
    }
  }
  int closed = dos.Close(handle);
  if (code != kDosOk) return code;
  *utf8 = check.Complete() && check.SawMultiByte();
  return closed;
}

}  // namespace pixo
