/// Which encoding pixo.def is written in: Shift-JIS, as on DOS, or UTF-8,
/// as editors on the host save it.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace pixo {

/// *utf8 := every byte of the file up to its end (or a 0x1A) forms valid
/// UTF-8 and at least one character takes more than one byte. Shift-JIS
/// text with double-byte characters is next to never valid UTF-8, and
/// ASCII reads the same either way. The DOS error code of the open or of a
/// failed read.
int DefIsUtf8(Dos& dos, std::string_view path, bool* utf8);

/// Checks UTF-8 byte by byte, across the blocks of a file.
class Utf8Check {
 public:
  void Add(unsigned char b);
  /// Valid up to here, and complete: no character cut short at the end.
  bool Complete() const { return valid_ && pending_ == 0; }
  bool Valid() const { return valid_; }
  bool SawMultiByte() const { return multi_byte_; }

 private:
  bool valid_ = true;
  bool multi_byte_ = false;
  int pending_ = 0;            // continuation bytes still to come
  unsigned char low_ = 0x80;   // the range of the next continuation byte:
  unsigned char high_ = 0xBF;  // narrower after E0, ED, F0 and F4
};

}  // namespace pixo
