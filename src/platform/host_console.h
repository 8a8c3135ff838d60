/// The console on the host: standard output with the Shift-JIS to locale
/// conversion, key input in raw mode, direct console output to /dev/tty.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pixo {

/// Standard output. Text is converted to UTF-8 under a UTF-8 locale, with
/// control characters other than the line end shown escaped, and written
/// as it stands otherwise; a lead byte at the end of one write is
/// held back until the next, so a character split across writes converts.
class StdOutWriter {
 public:
  StdOutWriter(int fd, bool utf8) : fd_(fd), utf8_(utf8) {}
  int Write(std::string_view text);
  /// Writes out what is buffered (a held-back lead byte stays held unless
  /// final).
  void Flush(bool final = false);

 private:
  int fd_;
  bool utf8_;
  std::string held_;    // Shift-JIS not yet converted
  std::string buffer_;  // converted, not yet written
};

/// Reads one key from fd: raw mode on a terminal for the read only, 0x7F
/// as 8, cursor and function key sequences read whole and dropped, end of
/// input as 3.
class KeyReader {
 public:
  explicit KeyReader(int fd) : fd_(fd) {}
  uint8_t ReadKey();

 private:
  // One byte; false at end of input. wait_ms < 0 waits for ever; a byte
  // that does not come in time gives false too.
  bool Next(uint8_t* b, int wait_ms);
  int fd_;
  int pushed_ = -1;  // a byte read ahead that belongs to the next key
};

/// Writes one byte to /dev/tty; dropped when there is no terminal.
void ConsoleOutByte(uint8_t byte);

}  // namespace pixo
