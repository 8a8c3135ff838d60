// The run lock on the host.
#include "platform/host_run_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/dos.h"
#include "platform/host_errors.h"

namespace pixo {

namespace {

// Lock files held by this process, by host path; they stay open until the
// process ends.
std::map<std::string, int>& HeldLocks() {
  static std::map<std::string, int> held;
  return held;
}

// Whether fd is still the file that path names: a run that ends removes
// its lock file while it holds the lock, so a run that waited on that file
// gets a lock on a file that no longer counts and must try again.
bool StillNamed(int fd, const std::string& path) {
  struct stat by_fd, by_path;
  return fstat(fd, &by_fd) == 0 && stat(path.c_str(), &by_path) == 0 &&
         by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

}  // namespace

int LockHostFile(const std::string& host_path, bool wait) {
  if (HeldLocks().count(host_path)) return kDosOk;
  for (;;) {
    // No O_TRUNC, no write: the file's bytes never matter, only its lock.
    int fd = open(host_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) fd = open(host_path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return DosCodeFromErrno(errno);
    // Only a regular file of this user's own can be the lock: a file of
    // another user could be held by that user for ever, or be a device.
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
      close(fd);
      return kDosAccessDenied;
    }
    int rc;
    do {
      rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
      int err = errno;
      close(fd);
      return err == EWOULDBLOCK ? kDosLockViolation : DosCodeFromErrno(err);
    }
    if (StillNamed(fd, host_path)) {
      HeldLocks()[host_path] = fd;
      return kDosOk;
    }
    close(fd);
  }
}

void ReleaseHostLocks() {
  // Removed while still locked, so no other run can take the old file.
  for (auto& [path, fd] : HeldLocks()) {
    if (StillNamed(fd, path)) unlink(path.c_str());
    close(fd);
  }
  HeldLocks().clear();
}

}  // namespace pixo
