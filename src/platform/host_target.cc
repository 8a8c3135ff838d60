#include "platform/host_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <unordered_set>

#include "platform/host_dir_handles.h"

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

// What an unnamed file's temporary name starts with: it is never on the
// disk, but a dot keeps it out of every listing all the same.
constexpr std::string_view kUnnamedKey = ".pixo-unnamed-";

int RenameNoReplace(int dir_fd, const char* from, const char* to) {
  return renameat2(dir_fd, from, dir_fd, to, RENAME_NOREPLACE);
}

int LinkInDir(int dir_fd, const char* from, const char* to) {
  return linkat(dir_fd, from, dir_fd, to, 0);
}

int OpenUnnamedIn(int dir_fd, mode_t mode) {
  return openat(dir_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode);
}

int LinkUnnamed(int fd, int dir_fd, const char* to) {
  // The descriptor itself where the process may link one (root may; a
  // recent kernel lets the opener), otherwise through its name in /proc,
  // which any process may follow to its own files.
  static bool by_descriptor = true;
  if (by_descriptor) {
    if (linkat(fd, "", dir_fd, to, AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
  }
  char proc[40];
  std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, proc, dir_fd, to, AT_SYMLINK_FOLLOW) != 0) return -1;
  by_descriptor = false;
  return 0;
}

PlacingCalls g_placing_calls{RenameNoReplace, LinkInDir, OpenUnnamedIn, LinkUnnamed};

}  // namespace

void PendingTarget::CloseDir() {
  if (dir_fd >= 0 && pinned_in != nullptr) {
    pinned_in->Unpin(dir_fd);
  } else if (dir_fd >= 0) {
    close(dir_fd);
  }
  dir_fd = -1;
  pinned_in = nullptr;
}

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

namespace {

// Whether an unnamed open failed because the file system (or the kernel:
// EISDIR) makes no such files; any other failure is the directory's.
bool NoUnnamedFiles(int err) {
  return err == EOPNOTSUPP || err == ENOTSUP || err == EISDIR || err == EINVAL || err == ENOSYS;
}

// The directories whose file system makes no unnamed files: asked once.
std::unordered_set<std::string>& DirsWithoutUnnamedFiles() {
  static std::unordered_set<std::string> dirs;
  return dirs;
}

}  // namespace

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
    target->unnamed = false;
    return fd;
  }
  errno = EEXIST;
  return -1;
}

bool UnnamedTargetsIn(const PendingTarget& target) {
  return target.dir_fd >= 0 && DirsWithoutUnnamedFiles().count(target.dir) == 0;
}

int OpenUnnamedTarget(PendingTarget* target, mode_t mode) {
  const int fd = g_placing_calls.open_unnamed(target->dir_fd, mode);
  if (fd < 0) {
    if (NoUnnamedFiles(errno)) DirsWithoutUnnamedFiles().insert(target->dir);
    return -1;
  }
  // A key of the file for the layer, never a name on the disk.
  static unsigned unnamed_count = 0;
  target->temp_leaf = std::string(kUnnamedKey) + std::to_string(++unnamed_count);
  target->unnamed = true;
  return fd;
}

std::string FinalHostName(const PendingTarget& target) {
  return target.carried_leaf.empty() ? target.final_leaf : target.carried_leaf;
}

namespace {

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

// Where a file system makes unnamed files but cannot link them, the
// finished file's bytes, time and mode go to a named temporary file, on
// the disk before it takes a name, as the caller may have promised of the
// unnamed one; *named is then its target. 0 or the errno.
int CopyToNamed(const PendingTarget& target, int fd, PendingTarget* named) {
  *named = target;
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  const int out = OpenPendingTarget(named, 0600);
  if (out < 0) return errno;
  DirsWithoutUnnamedFiles().insert(target.dir);
  char buffer[65536];
  int err = 0;
  for (off_t at = 0; err == 0;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, at);
    if (got <= 0) {
      err = got < 0 ? errno : 0;
      break;
    }
    for (ssize_t put = 0; put < got && err == 0;) {
      const ssize_t n = write(out, buffer + put, static_cast<size_t>(got - put));
      if (n < 0 && errno != EINTR) err = errno;
      if (n > 0) put += n;
    }
    at += got;
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  if (err == 0 && futimens(out, times) != 0) err = errno;
  // What such a file system cannot hold is no fault, as for every file.
  if (err == 0) fchmod(out, st.st_mode & 07777);
  if (err == 0 && fdatasync(out) != 0 && errno != ENOSYS && errno != EINVAL) err = errno;
  if (close(out) != 0 && err == 0) err = errno;
  if (err != 0) unlinkat(named->At(), named->Name(named->temp_leaf).c_str(), 0);
  return err;
}

// Whether a link failed because the file system keeps no hard links.
bool NoLinksHere(int err) {
  return err == EPERM || err == EMLINK || err == ENOTSUP || err == EOPNOTSUPP || err == ENOSYS;
}

// Gives the temporary file the name leaf: 0 or the errno. *gone tells
// whether its temporary name is gone (renamed) rather than still there.
int PlaceUnder(const PendingTarget& target, int fd, const std::string& leaf, bool* gone) {
  if (!target.unnamed)
    return Rename(target.At(), target.Name(target.temp_leaf), target.Name(leaf), gone);
  *gone = true;
  return g_placing_calls.link_unnamed(fd, target.dir_fd, leaf.c_str()) == 0 ? 0 : errno;
}

// Whether a carried name that failed may give way to the DOS name.
bool CarriedNameRefused(int err) {
  return err == EEXIST || err == ENAMETOOLONG || err == EILSEQ || err == EINVAL;
}

}  // namespace

PlacingCalls& PlacingCallsForTest() {
  return g_placing_calls;
}

int PlacePendingTarget(const PendingTarget& pending, int fd, std::string* leaf) {
  // The target as given, or the named copy that stands in for it where
  // an unnamed file cannot be linked: no copy of it on the common road.
  const PendingTarget* target = &pending;
  PendingTarget named;
  *leaf = FinalHostName(pending);
  bool gone = false;
  int err = PlaceUnder(*target, fd, *leaf, &gone);
  if (err && target->unnamed && NoLinksHere(err)) {
    err = CopyToNamed(pending, fd, &named);
    if (err) return err;
    target = &named;
    err = PlaceUnder(*target, fd, *leaf, &gone);
  }
  if (err && *leaf != target->final_leaf && CarriedNameRefused(err)) {
    *leaf = target->final_leaf;
    err = PlaceUnder(*target, fd, *leaf, &gone);
  }
  // After a link, or a failure, the temporary name is still there.
  if (!gone) unlinkat(target->At(), target->Name(target->temp_leaf).c_str(), 0);
  return err;
}

int SyncDirectory(const PendingTarget& target) {
  int fd = target.dir_fd >= 0 ? target.dir_fd
                              : open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  int err = fsync(fd) == 0 ? 0 : errno;
  if (fd != target.dir_fd) close(fd);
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
