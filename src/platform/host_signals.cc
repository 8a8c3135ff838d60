#include "platform/host_signals.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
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
char g_work_dir[PATH_MAX];
std::atomic<bool> g_work_dir_set{false};
std::atomic<pid_t> g_child{0};
std::atomic<bool> g_child_interactive{false};
std::atomic<bool> g_terminal_handed{false};

// How long a child may take to end after the signal before it is killed.
constexpr int kChildGraceMs = 2000;

void SleepMs(long ms) {
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// Ends the child's group with sig and waits for the child; what does not
// end in time is killed.
void EndChild(pid_t child, int sig) {
  kill(-child, sig);
  kill(-child, SIGCONT);  // a stopped group takes the signal only running
  for (int waited = 0;; waited += 10) {
    int status;
    pid_t got = waitpid(child, &status, WNOHANG);
    if (got == child || (got < 0 && errno != EINTR)) return;
    if (waited >= kChildGraceMs) {
      kill(-child, SIGKILL);
      waitpid(child, &status, 0);
      return;
    }
    SleepMs(10);
  }
}

// Removes everything below the directory open as fd, with the calls a
// signal handler may make; what unpacked archives nest deeper than a few
// levels stays.
void RemoveBelow(int fd, int depth) {
  alignas(8) char buffer[2048];
  bool removed = true;
  while (removed) {
    // Entries removed shift what the next read returns: start over.
    removed = false;
    lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        auto* e = reinterpret_cast<dirent64*>(buffer + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        if (unlinkat(fd, name, 0) == 0) {
          removed = true;
          continue;
        }
        if (depth >= 8) continue;
        int sub = openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (sub < 0) continue;
        RemoveBelow(sub, depth + 1);
        close(sub);
        removed = unlinkat(fd, name, AT_REMOVEDIR) == 0 || removed;
      }
    }
  }
}

void RemoveWorkDir() {
  if (!g_work_dir_set.load()) return;
  int fd = open(g_work_dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  RemoveBelow(fd, 0);
  close(fd);
  rmdir(g_work_dir);
}

void OnFatalSignal(int sig) {
  const pid_t child = g_child.load();
  if (child > 0 && sig == SIGINT && g_child_interactive.load()) {
    // Ctrl-C in the viewer ends the viewer only.
    kill(-child, SIGINT);
    return;
  }
  if (child > 0) EndChild(child, sig == SIGINT ? SIGINT : SIGTERM);
  TakeTerminalBack();
  RestoreTerminalMode();
  for (int i = 0; i < kMaxCreated; ++i) {
    if (g_created_used[i].load()) unlink(g_created[i]);
  }
  RemoveWorkDir();
  _exit(128 + sig);
}

void FatalSet(sigset_t* set) {
  sigemptyset(set);
  sigaddset(set, SIGINT);
  sigaddset(set, SIGTERM);
  sigaddset(set, SIGHUP);
}

}  // namespace

void InstallFatalSignalHandlers() {
  struct sigaction sa;
  std::memset(&sa, 0, sizeof sa);
  sa.sa_handler = OnFatalSignal;
  FatalSet(&sa.sa_mask);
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

void RememberWorkDir(const char* host_path) {
  size_t len = std::strlen(host_path);
  g_work_dir_set.store(false);
  if (len == 0 || len >= PATH_MAX) return;
  std::memcpy(g_work_dir, host_path, len + 1);
  g_work_dir_set.store(true);
}

void BlockFatalSignals(bool block) {
  sigset_t set;
  FatalSet(&set);
  sigprocmask(block ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void ChildStarted(pid_t pid, bool interactive) {
  g_child_interactive.store(interactive);
  g_child.store(pid);
}

void ChildEnded() {
  g_child.store(0);
}

bool HandTerminalTo(pid_t pgid) {
  if (!isatty(STDIN_FILENO) || tcgetpgrp(STDIN_FILENO) != getpgrp()) return false;
  // Changing the terminal's group from a group that will no longer hold it
  // would stop this process by SIGTTOU.
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  bool handed = tcsetpgrp(STDIN_FILENO, pgid) == 0;
  sigprocmask(SIG_SETMASK, &old, nullptr);
  g_terminal_handed.store(handed);
  return handed;
}

void TakeTerminalBack() {
  if (!g_terminal_handed.load()) return;
  sigset_t ttou, old;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigprocmask(SIG_BLOCK, &ttou, &old);
  tcsetpgrp(STDIN_FILENO, getpgrp());
  sigprocmask(SIG_SETMASK, &old, nullptr);
  g_terminal_handed.store(false);
}

}  // namespace pixo
