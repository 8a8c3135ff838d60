#include "platform/host_disk_free.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace pixo {

int64_t DriveFreeSpace::FreeBytes(char letter, const std::string& root, uint64_t changes) {
  if (letter < 'A' || letter > 'Z') return 0;
  const size_t at = static_cast<size_t>(letter - 'A');
  // A letter mapped afresh (a drive of the command line, the temporary
  // base) may stand at another directory now.
  if (fds_[at] >= 0 && roots_[at] != root) {
    close(fds_[at]);
    fds_[at] = -1;
    answers_[at].known = false;
  }
  Answer& last = answers_[at];
  if (last.known && last.changes == changes && fds_[at] >= 0) return last.bytes;
  if (fds_[at] < 0) {
    fds_[at] = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    roots_[at] = root;
  }
  struct statvfs vfs;
  const bool ok = fds_[at] >= 0 ? fstatvfs(fds_[at], &vfs) == 0 : statvfs(root.c_str(), &vfs) == 0;
  const int64_t bytes =
      ok ? static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize) : 0;
  // Only an answer of the kept descriptor serves again: a root that could
  // not be opened is asked by its path each time.
  last = Answer{ok && fds_[at] >= 0, changes, bytes};
  return bytes;
}

void DriveFreeSpace::Offer(char letter, const std::string& root, uint64_t changes, int64_t bytes) {
  if (letter < 'A' || letter > 'Z') return;
  const size_t at = static_cast<size_t>(letter - 'A');
  if (fds_[at] < 0 || roots_[at] != root) return;
  answers_[at] = Answer{true, changes, bytes};
}

void DriveFreeSpace::Forget() {
  for (int& fd : fds_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  answers_.fill(Answer());
}

}  // namespace pixo
