#include "platform/host_console.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "platform/encoding.h"
#include "platform/host_signals.h"
#include "platform/sjis.h"
#include "platform/terminal_text.h"

namespace pixo {

namespace {

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Bytes of s that end in a complete character: a last lead byte waits.
size_t CompletePrefix(std::string_view s) {
  return EndsInLoneLeadByte(s) ? s.size() - 1 : s.size();
}

}  // namespace

int StdOutWriter::Write(std::string_view text) {
  if (!utf8_) {
    // The bytes go out as they are, but for the UTF-8 form of a C1
    // control, which the terminal (most often a UTF-8 one, whatever the
    // locale says) would act on; a last C2 waits for the byte after it.
    held_.append(text);
    size_t ready = !held_.empty() && static_cast<unsigned char>(held_.back()) == 0xC2
                       ? held_.size() - 1
                       : held_.size();
    AppendWithoutUtf8C1(&buffer_, std::string_view(held_).substr(0, ready));
    held_.erase(0, ready);
  } else {
    held_.append(text);
    size_t ready = CompletePrefix(held_);
    // Under UTF-8 no control character but the line end reaches the
    // terminal as it is; Shift-JIS bytes that are no character become C1
    // controls in the conversion, and those are shown escaped too.
    buffer_ += TerminalSafe(SjisToUtf8Lenient(std::string_view(held_).substr(0, ready)), true);
    held_.erase(0, ready);
  }
  if (buffer_.size() >= 4096) Flush();
  return 0;
}

void StdOutWriter::Flush(bool final) {
  if (final && !held_.empty()) {
    buffer_ += held_;  // a lone lead byte at the very end passes unchanged
    held_.clear();
  }
  WriteAll(fd_, buffer_);
  buffer_.clear();
}

bool KeyReader::Next(uint8_t* b, int wait_ms) {
  if (pushed_ >= 0) {
    *b = static_cast<uint8_t>(pushed_);
    pushed_ = -1;
    return true;
  }
  if (wait_ms >= 0) {
    pollfd p{fd_, POLLIN, 0};
    int r;
    do {
      r = poll(&p, 1, wait_ms);
    } while (r < 0 && errno == EINTR);
    if (r <= 0) return false;
  }
  ssize_t n;
  do {
    n = read(fd_, b, 1);
  } while (n < 0 && errno == EINTR);
  return n == 1;
}

uint8_t KeyReader::ReadKey() {
  termios saved;
  bool tty = isatty(fd_) && tcgetattr(fd_, &saved) == 0;
  if (tty) {
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RememberTerminalMode(saved);
    tcsetattr(fd_, TCSANOW, &raw);
  }
  uint8_t key = 3;
  uint8_t b;
  while (Next(&b, -1)) {
    if (b == 0x7F) {
      key = 8;
      break;
    }
    if (b != 0x1B) {
      key = b;
      break;
    }
    // An escape: a cursor or function key sends ESC [ ... or ESC O x;
    // the whole sequence goes. A lone ESC is the Escape key.
    uint8_t c;
    if (!Next(&c, 50)) {
      key = 0x1B;
      break;
    }
    if (c == 'O') {
      Next(&c, 50);
      continue;
    }
    if (c != '[') {
      pushed_ = c;
      key = 0x1B;
      break;
    }
    // Parameters and intermediates up to the final byte 0x40-0x7E; the
    // Linux console's function keys send ESC [ [ and one letter.
    if (Next(&c, 50) && c == '[') Next(&c, 50);
    if (c >= 0x40 && c <= 0x7E) continue;
    while (Next(&c, 50) && !(c >= 0x40 && c <= 0x7E)) {
    }
  }
  if (tty) {
    tcsetattr(fd_, TCSANOW, &saved);
    ForgetTerminalMode();
  }
  return key;
}

void ConsoleOutByte(uint8_t byte) {
  static int tty = -2;
  if (tty == -2) tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) return;
  char c = static_cast<char>(byte);
  WriteAll(tty, std::string_view(&c, 1));
}

}  // namespace pixo
