#include "destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace archive_common {

namespace {

std::string WriteFailure(int err) {
  if (err == ENOSPC || err == EDQUOT || err == EFBIG) return "disk full";
  return std::string("write failed: ") + std::strerror(err);
}

constexpr uint64_t kDefaultKeepFree = uint64_t{64} << 20;
constexpr size_t kCheckEvery = size_t{1} << 20;

// The bound of a file system of total bytes when the variable sets none.
uint64_t DefaultKeepFree(uint64_t total) {
  return total / 10 < kDefaultKeepFree ? total / 10 : kDefaultKeepFree;
}

}  // namespace

bool ParseKeepFree(std::string_view text, uint64_t* bytes) {
  if (text.empty()) return false;
  int shift = 0;
  switch (text.back()) {
    case 'K':
    case 'k':
      shift = 10;
      break;
    case 'M':
    case 'm':
      shift = 20;
      break;
    case 'G':
    case 'g':
      shift = 30;
      break;
    default:
      break;
  }
  if (shift != 0) text.remove_suffix(1);
  if (text.empty() || text.size() > 15) return false;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > (UINT64_MAX >> shift)) return false;
  *bytes = value << shift;
  return true;
}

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
  if (const char* set = std::getenv(kKeepFreeVariable); set && *set) {
    if (!ParseKeepFree(set, &keep_free_)) {
      *error = std::string(kKeepFreeVariable) + "=" + set +
               " is no size (bytes, or a number with K, M or G)";
      return false;
    }
    return true;
  }
  struct statvfs fs;
  if (fstatvfs(fd_, &fs) == 0) {
    keep_free_ = DefaultKeepFree(static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize);
  }
  return true;
}

std::optional<uint64_t> Destination::FreeBytes() const {
  if (free_bytes_) return free_bytes_();
  struct statvfs fs;
  if (fstatvfs(fd_, &fs) != 0) return std::nullopt;
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

bool Destination::Admits(uint64_t size, std::string* error) {
  if (keep_free_ == 0) return true;
  const std::optional<uint64_t> known = FreeBytes();
  if (!known) return true;  // what cannot be told is left to the writes
  const uint64_t free = *known;
  if (size <= free && free - size >= keep_free_) return true;
  stopped_ = true;
  *error = "stopped: the archive would leave less than " + std::to_string(keep_free_) +
           " bytes free where it is unpacked (" + kKeepFreeVariable + ")";
  return false;
}

void Destination::RemoveCommitted() {
  for (const std::string& name : committed_) unlinkat(fd_, name.c_str(), 0);
  committed_.clear();
}

bool EntryFile::Create(std::string* error) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A plain DOS name, not a hidden one, so that whoever cleans the
    // directory from the DOS side also finds a file left by a killed run.
    temp_name_ = "~XTR" + std::to_string(1000 + counter++ % 9000) + ".TMP";
    fd_ = openat(dest_.fd(), temp_name_.c_str(),
                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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
    // No more at once than the free space is checked for.
    ssize_t n = write(fd_, p, size < kCheckEvery ? size : kCheckEvery);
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
    unchecked_ += static_cast<size_t>(n);
    if (unchecked_ >= kCheckEvery) {
      unchecked_ = 0;
      if (!dest_.Admits(0, error)) return false;
    }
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
  dest_.committed_.push_back(name);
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
