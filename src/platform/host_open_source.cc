/*
 * Opens files for reading so that a descriptor handed out is always one of a regular file.
 * OpenSourceIn tries the leaf in a borrowed directory descriptor first and the whole path last;
 * both ways end in OpenSourceFile, which opens before it judges and then judges the open
 * descriptor. A refusal gives EACCES and a reason, while another failure keeps the errno of the
 * call that failed and leaves the reason at kNone.
 */
#include "platform/host_open_source.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/host_dir_handles.h"

namespace pixo {

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

bool LinkMayBeFollowed(int dir_fd, const char* path, struct stat* target) {
  struct stat link;
  if (fstatat(dir_fd, path, &link, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(link.st_mode)) {
    return false;
  }
  if (fstatat(dir_fd, path, target, 0) != 0) return false;
  static const uid_t uid = geteuid();
  return link.st_uid == uid || link.st_uid == target->st_uid;
}

int Refuse(int fd, SourceRefusal why, SourceRefusal* refusal) {
  // Closed before errno is set, since close may set errno itself.
  if (fd >= 0) close(fd);
  *refusal = why;
  errno = EACCES;
  return -1;
}

}  // namespace

int OpenSourceFile(int dir_fd, const char* path, struct stat* st, SourceRefusal* refusal) {
  *refusal = SourceRefusal::kNone;
  // O_NOFOLLOW makes the open fail with ELOOP on a link, so a plain file costs no link check.
  int fd = openat(dir_fd, path, kReadFlags | O_NOFOLLOW);
  bool through_link = false;
  struct stat target {};
  if (fd < 0 && errno == ELOOP) {
    if (!LinkMayBeFollowed(dir_fd, path, &target)) {
      return Refuse(-1, SourceRefusal::kForeignLink, refusal);
    }
    through_link = true;
    fd = openat(dir_fd, path, kReadFlags);
  }
  if (fd < 0) return -1;
  if (fstat(fd, st) != 0) {
    // errno is saved across close so that the caller sees why fstat failed.
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st->st_mode)) return Refuse(fd, SourceRefusal::kNotRegular, refusal);
  // The link may have been turned to another file between its check and
  // the open: what was opened must be the target that was judged.
  if (through_link && (st->st_dev != target.st_dev || st->st_ino != target.st_ino)) {
    return Refuse(fd, SourceRefusal::kForeignLink, refusal);
  }
  return fd;
}

int OpenSourceIn(DirHandles& handles, const std::string& host_dir, const std::string& host_path,
                 struct stat* st, SourceRefusal* refusal) {
  // A second round borrows host_dir again after the first descriptor proved out of date. If that
  // one is out of date too, the loop ends and the path is walked.
  for (int attempt = 0; attempt < 2; ++attempt) {
    const int dir_fd = handles.Borrow(host_dir);
    if (dir_fd < 0) break;
    const int fd = OpenSourceFile(dir_fd, HostLeafOf(host_path), st, refusal);
    // A refusal carries EACCES, so it returns here and is never tried again by the path.
    if (fd >= 0 || errno != ENOENT) return fd;
    // Gone, unless the kept directory was removed or renamed since and
    // another stands under its name now: that one is asked.
    if (handles.StillAt(host_dir, dir_fd)) {
      // Set again, as the StillAt call came after the open that failed.
      errno = ENOENT;
      return -1;
    }
  }
  return OpenSourceFile(AT_FDCWD, host_path.c_str(), st, refusal);
}

std::string SourceRefusalText(SourceRefusal refusal) {
  switch (refusal) {
    case SourceRefusal::kNotRegular:
      return "is no regular file (any more); it is not read";
    case SourceRefusal::kForeignLink:
      return "is a symbolic link whose owner is neither this user nor its target's owner; "
             "it is not followed";
    case SourceRefusal::kNone:
      break;
  }
  return std::string();
}

}  // namespace pixo
