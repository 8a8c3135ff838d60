/// Which encoding pixo.def is written in: Shift-JIS, as on DOS, or UTF-8,
/// as editors on the host save it.
#pragma once

#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// *utf8 := pixo.def at path is read as UTF-8: most of its bytes beyond
/// ASCII stand in lines that are valid UTF-8 (Shift-JIS text with
/// double-byte characters is next to never valid UTF-8, and ASCII reads
/// the same either way), so a stray byte in one line does not decide for
/// the whole file. A file with lines of both kinds is named on standard
/// error with the lines that are not read as written. The DOS error code of
/// the open or of a failed read.
int DecideDefEncoding(RunState& rs, std::string_view path, bool* utf8);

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
