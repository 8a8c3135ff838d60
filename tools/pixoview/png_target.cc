#include "png_target.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace pixoview {

namespace {

// The mark comes before the image data; this many bytes hold it in every
// PNG the viewer writes.
constexpr size_t kHeadBytes = 4096;

uint32_t Be32(const std::string& s, size_t at) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[at + 3]));
}

std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

// Opens the file at path without following a link or waiting on a FIFO
// and reads its first bytes; the descriptor, or -1 when it cannot be
// opened as a regular file or is not the file (dev, ino).
int OpenAndReadHead(const std::string& path, dev_t dev, ino_t ino, std::string* head) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return -1;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev && st.st_ino == ino;
  if (ok) {
    head->resize(kHeadBytes);
    const ssize_t n = pread(fd, head->data(), head->size(), 0);
    ok = n >= 0;
    head->resize(ok ? static_cast<size_t>(n) : 0);
  }
  if (!ok) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

bool IsViewerPng(const std::string& head) {
  static const char kSignature[] = "\x89PNG\r\n\x1a\n";
  if (head.compare(0, 8, kSignature, 8) != 0) return false;
  const std::string mark = std::string(kPngSoftwareKey) + '\0' + kPngSoftware;
  size_t at = 8;
  while (at + 8 <= head.size()) {
    const uint32_t length = Be32(head, at);
    const std::string type = head.substr(at + 4, 4);
    if (type == "IDAT" || type == "IEND") return false;
    if (length > head.size() - at - 8) return false;
    if (type == "tEXt" && head.compare(at + 8, length, mark) == 0) return true;
    at += 12 + static_cast<size_t>(length);
  }
  return false;
}

PngTarget::~PngTarget() {
  if (checked_fd_ >= 0) close(checked_fd_);
  if (file_ != nullptr) std::fclose(file_);
  if (!temp_.empty()) unlink(temp_.c_str());
}

bool PngTarget::Check(const std::vector<std::string>& inputs, std::string* error) {
  struct stat st;
  if (lstat(path_.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    *error = Reason(("cannot look at " + path_).c_str());
    return false;
  }
  if (S_ISLNK(st.st_mode)) {
    *error = path_ + " is a symbolic link; not written through it";
    return false;
  }
  for (const std::string& input : inputs) {
    struct stat in;
    if (stat(input.c_str(), &in) == 0 && in.st_dev == st.st_dev && in.st_ino == st.st_ino) {
      *error = path_ + " is one of the pictures to read; not replaced";
      return false;
    }
  }
  std::string head;
  // The checked file stays open until it is replaced: while it is, no
  // other file can come to have its inode number.
  if (S_ISREG(st.st_mode)) checked_fd_ = OpenAndReadHead(path_, st.st_dev, st.st_ino, &head);
  if (checked_fd_ < 0 || !IsViewerPng(head)) {
    *error = path_ + " exists and is no PNG file that PIXOVIEW.EXE wrote; not replaced";
    return false;
  }
  existed_ = true;
  dev_ = st.st_dev;
  ino_ = st.st_ino;
  return true;
}

FILE* PngTarget::Create(std::string* error) {
  const size_t slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path_.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  std::string name = dir + "." + base + ".XXXXXX";
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    *error = Reason(("cannot create " + path_).c_str());
    return nullptr;
  }
  temp_ = name;
  // As an ordinary new file would be: readable as the umask allows.
  const mode_t mask = umask(0);
  umask(mask);
  if (fchmod(fd, 0666 & ~mask) != 0 && errno != ENOSYS && errno != EPERM && errno != ENOTSUP) {
    *error = Reason(("cannot create " + path_).c_str());
    close(fd);
    return nullptr;
  }
  file_ = fdopen(fd, "wb");
  if (file_ == nullptr) {
    *error = Reason(("cannot create " + path_).c_str());
    close(fd);
  }
  return file_;
}

bool PngTarget::Place(std::string* error) {
  FILE* file = file_;
  file_ = nullptr;
  const bool written = std::fflush(file) == 0 && fsync(fileno(file)) == 0;
  const int saved = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    errno = written ? errno : saved;
    *error = Reason(("cannot write " + path_).c_str());
    return false;
  }
  const bool placed = existed_ ? PlaceOverChecked(error) : PlaceUnderFreeName(error);
  if (placed) temp_.clear();
  return placed;
}

// The checked PNG and the new file change places in one step; then the file
// now under the temporary name must be the one that was checked, or the two
// change back and nothing was replaced.
bool PngTarget::PlaceOverChecked(std::string* error) {
  const std::string changed = path_ + " changed since it was checked; not replaced";
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
    struct stat st;
    if (lstat(temp_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev_ &&
        st.st_ino == ino_) {
      unlink(temp_.c_str());
      return true;
    }
    if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0) {
      // The other file now has the temporary name: keep it, and say where.
      *error = changed + "; what was there is now " + temp_;
      temp_.clear();
      return false;
    }
    *error = changed;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    *error = Reason(("cannot replace " + path_).c_str());
    return false;
  }
  // A file system without the exchange: the check again, then the rename.
  struct stat st;
  if (lstat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != dev_ ||
      st.st_ino != ino_) {
    *error = changed;
    return false;
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = Reason(("cannot replace " + path_).c_str());
    return false;
  }
  return true;
}

bool PngTarget::PlaceUnderFreeName(std::string* error) {
  const std::string taken = path_ + " appeared while the PNG was written; not replaced";
  if (renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno == EEXIST) {
    *error = taken;
    return false;
  }
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
    *error = Reason(("cannot create " + path_).c_str());
    return false;
  }
  // Without a no-replace rename a hard link does the same; where neither
  // exists, the name is looked at once more just before the rename.
  if (link(temp_.c_str(), path_.c_str()) == 0) {
    unlink(temp_.c_str());
    return true;
  }
  if (errno == EEXIST) {
    *error = taken;
    return false;
  }
  struct stat st;
  if (lstat(path_.c_str(), &st) == 0 || errno != ENOENT) {
    *error = taken;
    return false;
  }
  if (rename(temp_.c_str(), path_.c_str()) != 0) {
    *error = Reason(("cannot create " + path_).c_str());
    return false;
  }
  return true;
}

}  // namespace pixoview
