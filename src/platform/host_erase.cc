#include "platform/host_erase.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_errors.h"
#include "platform/host_files.h"
#include "platform/host_target.h"

namespace pixo {

namespace {

bool SameState(const struct stat& st, const DosFileIdentity& expected) {
  DosFileIdentity now;
  now.volume = static_cast<uint64_t>(st.st_dev);
  now.file = static_cast<uint64_t>(st.st_ino);
  now.size = static_cast<int64_t>(st.st_size);
  now.change = ChangeStampOf(st);
  return now.SameStateAs(expected);
}

bool NoSuchRename(int err) {
  return err == EINVAL || err == ENOSYS || err == ENOTSUP;
}

}  // namespace

int EraseIfSame(int dir_fd, const std::string& leaf, const DosFileIdentity& expected,
                struct stat* erased) {
  if (fstatat(dir_fd, leaf.c_str(), erased, 0) != 0) return DosCodeFromErrno(errno);
  if (!S_ISREG(erased->st_mode) || !SameState(*erased, expected)) return kDosChangedSinceRead;
  if (!(erased->st_mode & S_IWUSR)) return kDosAccessDenied;  // DOS keeps a read-only file

  // A name of this run's own, which a leftover sweep of a later run takes
  // for what it is should the run end right here.
  const std::string aside = ErasingName();
  if (renameat2(dir_fd, leaf.c_str(), dir_fd, aside.c_str(), RENAME_NOREPLACE) != 0) {
    const int err = errno;
    if (!NoSuchRename(err)) return DosCodeFromErrno(err, true);
    return unlinkat(dir_fd, leaf.c_str(), 0) == 0 ? kDosOk : DosCodeFromErrno(errno, true);
  }
  struct stat moved;
  if (fstatat(dir_fd, aside.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0 &&
      moved.st_dev == erased->st_dev && moved.st_ino == erased->st_ino) {
    return unlinkat(dir_fd, aside.c_str(), 0) == 0 ? kDosOk : DosCodeFromErrno(errno, true);
  }
  // Another entry was put under the name between the comparison and the
  // rename: it goes back, never over what took the name since.
  if (renameat2(dir_fd, aside.c_str(), dir_fd, leaf.c_str(), RENAME_NOREPLACE) != 0) {
    std::fprintf(stderr, "pixo: an entry that took the name %s while it was erased is kept as %s\n",
                 leaf.c_str(), aside.c_str());
  }
  return kDosChangedSinceRead;
}

bool SameDirectorySeen(const std::string& first, const std::string& second) {
  PendingTarget marker;
  marker.dir = first;
  marker.dir_fd = open(first.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (marker.dir_fd < 0) return true;
  const int fd = OpenPendingTarget(&marker, 0600);
  if (fd < 0) {
    marker.CloseDir();
    return true;
  }
  close(fd);
  struct stat seen;
  const std::string there = second + "/" + marker.temp_leaf;
  const bool same = fstatat(AT_FDCWD, there.c_str(), &seen, AT_SYMLINK_NOFOLLOW) == 0;
  unlinkat(marker.dir_fd, marker.temp_leaf.c_str(), 0);
  marker.CloseDir();
  return same;
}

}  // namespace pixo
