#include "platform/host_own_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/host_errors.h"

namespace pixo {

namespace {

// Deeper trees are left alone rather than risk the stack; no archiver
// makes them.
constexpr int kMaxDepth = 256;

std::string ParentOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Empties the open directory fd (owned here) and closes it.
int EmptyDirectory(int fd, int depth);

// Removes the entry name of the directory dirfd, never following a link.
int RemoveEntryAt(int dirfd, const char* name, int depth) {
  struct stat st;
  if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? kDosOk : DosCodeFromErrno(errno);
  }
  if (!S_ISDIR(st.st_mode)) {
    if (unlinkat(dirfd, name, 0) == 0 || errno == ENOENT) return kDosOk;
    return DosCodeFromErrno(errno);
  }
  if (depth >= kMaxDepth) return kDosAccessDenied;
  // A directory the archiver left without write or search rights for its
  // owner cannot be emptied until they are given back.
  if ((st.st_mode & S_IRWXU) != S_IRWXU) fchmodat(dirfd, name, st.st_mode | S_IRWXU, 0);
  int fd = openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return DosCodeFromErrno(errno);
  int code = EmptyDirectory(fd, depth + 1);
  if (code != kDosOk) return code;
  if (unlinkat(dirfd, name, AT_REMOVEDIR) == 0 || errno == ENOENT) return kDosOk;
  return DosCodeFromErrno(errno);
}

int EmptyDirectory(int fd, int depth) {
  int list_fd = dup(fd);
  if (list_fd < 0) {
    close(fd);
    return DosCodeFromErrno(errno);
  }
  DIR* dir = fdopendir(list_fd);
  if (dir == nullptr) {
    close(list_fd);
    close(fd);
    return DosCodeFromErrno(errno);
  }
  std::vector<std::string> names;
  while (dirent* e = readdir(dir)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) {
      names.emplace_back(e->d_name);
    }
  }
  closedir(dir);
  int code = kDosOk;
  for (const std::string& name : names) {
    int c = RemoveEntryAt(fd, name.c_str(), depth);
    if (code == kDosOk) code = c;
  }
  close(fd);
  return code;
}

}  // namespace

bool IsPrivateHostDir(const std::string& host_path, std::string* why) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0) {
    *why = std::strerror(errno);
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *why = "it is a symbolic link";
  } else if (!S_ISDIR(st.st_mode)) {
    *why = "it is not a directory";
  } else if (st.st_uid != geteuid()) {
    *why = "it belongs to another user";
  } else if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    *why = "its group or other users may write to it";
  } else {
    return true;
  }
  return false;
}

void CloseUpOwnDir(const std::string& host_path) {
  int fd = open(host_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st;
  // A file system that keeps no modes (FAT) has nothing to close up.
  if (fstat(fd, &st) == 0 && st.st_uid == geteuid() && (st.st_mode & 077) != 0) {
    (void)fchmod(fd, st.st_mode & 0700);
  }
  close(fd);
}

int OwnHostDirCode(const std::string& host_path) {
  struct stat st;
  if (lstat(host_path.c_str(), &st) != 0) {
    return errno == ENOENT ? kDosFileNotFound : DosCodeFromErrno(errno);
  }
  if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return kDosAccessDenied;
  return kDosOk;
}

int RemoveHostTree(const std::string& host_path) {
  int code = OwnHostDirCode(host_path);
  if (code == kDosFileNotFound) return kDosOk;
  if (code != kDosOk) return code;
  int parent = open(ParentOf(host_path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (parent < 0) return DosCodeFromErrno(errno);
  // The directory is opened without following a link and checked again
  // through the open descriptor, so nothing swapped in after the check
  // above is entered.
  std::string leaf = LeafOf(host_path);
  int fd = openat(parent, leaf.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat st;
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid()) {
    code = fd < 0 ? DosCodeFromErrno(errno) : kDosAccessDenied;
    if (fd >= 0) close(fd);
    close(parent);
    return code;
  }
  code = EmptyDirectory(fd, 0);
  if (code == kDosOk && unlinkat(parent, leaf.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) {
    code = DosCodeFromErrno(errno);
  }
  close(parent);
  return code;
}

bool PreparePrivateTempBase(std::string* host_dir, std::string* problem) {
  std::string parent = "/tmp";
  for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && value[0] == '/') {
      parent = value;
      break;
    }
  }
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  std::string dir = (parent == "/" ? "" : parent) + "/pixo-" + std::to_string(geteuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    *problem = "cannot make the private temporary directory " + dir + ": " + std::strerror(errno);
    return false;
  }
  std::string why;
  if (!IsPrivateHostDir(dir, &why)) {
    *problem = "the private temporary directory " + dir + " cannot be used: " + why;
    return false;
  }
  *host_dir = dir;
  return true;
}

}  // namespace pixo
