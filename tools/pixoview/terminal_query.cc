#include "terminal_query.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "display_options.h"

namespace pixoview {

namespace {

// The controlling terminal, when it is the one out_fd writes to; -1
// otherwise.
int OpenSameTerminal(int out_fd) {
  // A terminal belongs to the session it controls: out_fd is the
  // controlling terminal exactly when that session is this one.
  if (!isatty(out_fd)) return -1;
  const pid_t session = tcgetsid(out_fd);
  if (session < 0 || session != getsid(0)) return -1;
  return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
}

// Reads the answer up to its final 'c', or until the deadline.
std::string ReadAnswer(int fd) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(kQueryTimeoutMs);
  std::string answer;
  while (answer.size() < 256) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    char chunk[64];
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) break;
    answer.append(chunk, static_cast<size_t>(n));
    const size_t start = answer.find("\x1b[?");
    if (start != std::string::npos && answer.find('c', start) != std::string::npos) break;
  }
  return answer;
}

}  // namespace

bool TerminalAnswersSixels(int out_fd) {
  const int fd = OpenSameTerminal(out_fd);
  if (fd < 0) return false;
  bool sixels = false;
  termios saved;
  // A process outside the terminal's foreground would be stopped by
  // changing its mode, and its reads would never be answered.
  if (tcgetpgrp(fd) == getpgrp() && tcgetattr(fd, &saved) == 0) {
    termios raw = saved;
    raw.c_lflag &= ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 0;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &raw) == 0) {
      static const char kQuery[] = "\x1b[c";
      if (write(fd, kQuery, sizeof kQuery - 1) == static_cast<ssize_t>(sizeof kQuery - 1)) {
        sixels = AttributesListSixels(ReadAnswer(fd));
      }
      tcsetattr(fd, TCSANOW, &saved);
    }
  }
  close(fd);
  return sixels;
}

}  // namespace pixoview
