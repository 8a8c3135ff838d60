#include "platform/host_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace pixo {

namespace {

// ".pixo-part-" PID "-" COUNTER: the writer's process comes first, so that
// a leftover can be told from a file being written by a live run.
constexpr std::string_view kPrefix = ".pixo-part-";

// The writer's process id in a temporary name; 0 when it holds none.
pid_t WriterOf(std::string_view leaf) {
  leaf.remove_prefix(kPrefix.size());
  pid_t pid = 0;
  size_t k = 0;
  for (; k < leaf.size() && leaf[k] >= '0' && leaf[k] <= '9'; ++k) {
    if (pid > 100000000) return 0;
    pid = pid * 10 + (leaf[k] - '0');
  }
  return k < leaf.size() && leaf[k] == '-' ? pid : 0;
}

bool WriterAlive(pid_t pid) {
  return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

}  // namespace

bool IsPendingTargetName(std::string_view host_leaf) {
  return host_leaf.substr(0, kPrefix.size()) == kPrefix;
}

std::string FreshTempName(std::string_view prefix) {
  static unsigned counter = 0;
  return std::string(prefix) + std::to_string(getpid()) + "-" + std::to_string(++counter);
}

std::string ErasingName() {
  // Not the prefix of a file being written: a leftover sweep never takes
  // an entry that was moved aside and could not be put back.
  return FreshTempName(".pixo-aside-");
}

int OpenPendingTarget(PendingTarget* target, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string leaf = FreshTempName(kPrefix);
    int fd = openat(target->At(), target->Name(leaf).c_str(),
                    O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0 && errno == EEXIST) continue;  // a leftover of an earlier run with this pid
    if (fd < 0) return -1;
    // Where the file system keeps no locks, the process id alone tells.
    flock(fd, LOCK_EX | LOCK_NB);
    target->temp_leaf = leaf;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

std::string FinalHostName(const PendingTarget& target) {
  return target.carried_leaf.empty() ? target.final_leaf : target.carried_leaf;
}

namespace {

int RenameNoReplace(int dir_fd, const char* from, const char* to) {
  return renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE);
}

int LinkInDir(int dir_fd, const char* from, const char* to) {
  return linkat(dir_fd, from, dir_fd, to, 0);
}

PlacingCalls g_placing_calls{RenameNoReplace, LinkInDir};

// Whether a call failed because the file system does not have it.
bool NotOnThisFileSystem(int err) {
  return err == EINVAL || err == ENOSYS || err == ENOTSUP || err == EPERM || err == EMLINK;
}

// Gives from the name to, never over an entry: 0 or the errno. *moved
// tells whether from is gone (renamed) rather than still there (linked,
// or failed).
int Rename(int dir_fd, const std::string& from, const std::string& to, bool* moved) {
  *moved = g_placing_calls.rename_noreplace(dir_fd, from.c_str(), to.c_str()) == 0;
  if (*moved) return 0;
  int err = errno;
  if (!NotOnThisFileSystem(err) || err == EPERM) return err;
  // No such rename on this file system: a second name, which link never
  // puts over an entry either.
  if (g_placing_calls.link(dir_fd, from.c_str(), to.c_str()) == 0) return 0;
  err = errno;
  if (!NotOnThisFileSystem(err)) return err;
  // Neither (FAT, exFAT): the name is taken first by an empty placeholder,
  // which O_EXCL never makes over an entry, and the finished file is
  // renamed over that placeholder of this run's own.
  int fd = openat(dir_fd, to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  close(fd);
  if (renameat(dir_fd, from.c_str(), dir_fd, to.c_str()) != 0) {
    err = errno;
    unlinkat(dir_fd, to.c_str(), 0);
    return err;
  }
  *moved = true;
  return 0;
}

}  // namespace

PlacingCalls& PlacingCallsForTest() {
  return g_placing_calls;
}

int PlacePendingTarget(const PendingTarget& target, std::string* leaf) {
  const std::string from = target.Name(target.temp_leaf);
  *leaf = FinalHostName(target);
  bool moved = false;
  int err = Rename(target.At(), from, target.Name(*leaf), &moved);
  if (err && *leaf != target.final_leaf &&
      (err == EEXIST || err == ENAMETOOLONG || err == EILSEQ || err == EINVAL)) {
    *leaf = target.final_leaf;
    err = Rename(target.At(), from, target.Name(*leaf), &moved);
  }
  // After a link, or a failure, the temporary name is still there.
  if (!moved) unlinkat(target.At(), from.c_str(), 0);
  return err;
}

int SyncDirectory(const std::string& dir) {
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  close(fd);
  // Some file systems cannot sync a directory; the names are theirs to keep.
  return err == EINVAL || err == EBADF || err == ENOSYS || err == ENOTSUP ? 0 : err;
}

int SweepLeftoverTargets(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    std::string_view leaf = e->d_name;
    if (!IsPendingTargetName(leaf) || WriterAlive(WriterOf(leaf))) continue;
    int fd = openat(dirfd(d), e->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A lock still held means a writer is at work after all.
    bool leftover = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    (flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK);
    close(fd);
    if (leftover && unlinkat(dirfd(d), e->d_name, 0) == 0) ++removed;
  }
  closedir(d);
  return removed;
}

}  // namespace pixo
