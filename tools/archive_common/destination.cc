#include "destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace archive_common {

namespace {

std::string WriteFailure(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return "disk full";
  return std::string("write failed: ") + std::strerror(err);
}

}  // namespace

Destination::~Destination() {
  if (fd_ >= 0) close(fd_);
}

bool Destination::Open(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);  // an existing one is fine
  fd_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) {
    *error = path + ": cannot open the destination directory: " + std::strerror(errno);
    return false;
  }
  return true;
}

bool EntryFile::Create(std::string* error) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A plain DOS name, not a hidden one, so that whoever cleans the
    // directory from the DOS side also finds a file left by a killed run.
    temp_name_ = "~XTR" + std::to_string(1000 + counter++ % 9000) + ".TMP";
    fd_ = openat(dest_.fd(), temp_name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ >= 0) return true;
    if (errno != EEXIST) break;
  }
  *error = std::string("cannot create a file: ") + std::strerror(errno);
  temp_name_.clear();
  return false;
}

bool EntryFile::Write(const void* data, size_t size, std::string* error) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = write(fd_, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = WriteFailure(errno);
      return false;
    }
    if (n == 0) {
      *error = "disk full";
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

bool EntryFile::Commit(const std::string& name, std::optional<int64_t> mtime, std::string* error) {
  if (mtime) {
    timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(*mtime), 0}};
    futimens(fd_, times);  // a time that cannot be set does not spoil the data
  }
  int fd = fd_;
  fd_ = -1;
  if (close(fd) != 0) {
    *error = WriteFailure(errno);
    Discard();
    return false;
  }
  if (renameat(dest_.fd(), temp_name_.c_str(), dest_.fd(), name.c_str()) != 0) {
    *error = std::string("cannot create the file: ") + std::strerror(errno);
    Discard();
    return false;
  }
  temp_name_.clear();
  return true;
}

void EntryFile::Discard() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
  if (!temp_name_.empty()) {
    unlinkat(dest_.fd(), temp_name_.c_str(), 0);
    temp_name_.clear();
  }
}

}  // namespace archive_common
