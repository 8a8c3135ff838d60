#include "platform/host_signals.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>

namespace pixo {

namespace {

// Fixed tables: the handler may touch nothing that allocates.
constexpr int kMaxCreated = 32;
char g_created[kMaxCreated][PATH_MAX];
std::atomic<bool> g_created_used[kMaxCreated];
termios g_mode;
std::atomic<bool> g_mode_saved{false};

void OnFatalSignal(int sig) {
  RestoreTerminalMode();
  for (int i = 0; i < kMaxCreated; ++i) {
    if (g_created_used[i].load()) unlink(g_created[i]);
  }
  _exit(128 + sig);
}

}  // namespace

void InstallFatalSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnFatalSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  sigaddset(&sa.sa_mask, SIGHUP);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction old;
    // A signal the parent of the run ignores stays ignored (nohup).
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
}

void RememberTerminalMode(const termios& mode) {
  g_mode = mode;
  g_mode_saved.store(true);
}

void ForgetTerminalMode() {
  g_mode_saved.store(false);
}

void RestoreTerminalMode() {
  if (g_mode_saved.load()) tcsetattr(STDIN_FILENO, TCSANOW, &g_mode);
}

int RememberCreatedFile(const char* host_path) {
  size_t len = std::strlen(host_path);
  if (len >= PATH_MAX) return -1;
  for (int i = 0; i < kMaxCreated; ++i) {
    if (!g_created_used[i].load()) {
      std::memcpy(g_created[i], host_path, len + 1);
      g_created_used[i].store(true);
      return i;
    }
  }
  return -1;
}

void ForgetCreatedFile(int slot) {
  if (slot >= 0 && slot < kMaxCreated) g_created_used[slot].store(false);
}

void IgnoreInterruptsForChild(bool ignore) {
  static struct sigaction saved;
  if (ignore) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGINT, &sa, &saved);
  } else {
    sigaction(SIGINT, &saved, nullptr);
  }
}

}  // namespace pixo
