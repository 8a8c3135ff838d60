#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/dos.h"
#include "platform/host_attr.h"
#include "platform/host_errors.h"
#include "platform/host_signals.h"

namespace pixo {

namespace {

int ApplyTime(int fd, uint32_t date_time) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = UnpackDosTime(date_time);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  return futimens(fd, times) == 0 ? kDosOk : DosCodeFromErrno(errno, true);
}

}  // namespace

HostFiles::~HostFiles() {
  for (auto& [handle, f] : open_) {
    if (f.written_since_time) ApplyTime(f.fd, f.date_time);
    close(f.fd);
    ForgetCreatedFile(f.created_slot);
  }
}

int HostFiles::Add(int fd, const std::string& host_path, bool created) {
  int handle = next_++;
  Open f;
  f.fd = fd;
  f.host_path = host_path;
  f.read_only = !created;
  if (created) f.created_slot = RememberCreatedFile(host_path.c_str());
  open_[handle] = f;
  return handle;
}

int HostFiles::Read(int handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  char* p = static_cast<char*>(buffer);
  while (*done < count) {
    ssize_t n = read(it->second.fd, p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *done ? kDosOk : DosCodeFromErrno(errno, false);
    if (n == 0) break;
    *done = static_cast<uint16_t>(*done + n);
  }
  return kDosOk;
}

int HostFiles::Write(int handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  int fd = it->second.fd;
  it->second.written_since_time = it->second.time_set;
  if (count == 0) {
    // A write of no bytes sets the file's end at the current position.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd, at) != 0) return DosCodeFromErrno(errno, true);
    return kDosOk;
  }
  const char* p = static_cast<const char*>(buffer);
  while (*done < count) {
    ssize_t n = write(fd, p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // A full disk stores fewer bytes: a short count, no error.
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return kDosOk;
      return *done ? kDosOk : DosCodeFromErrno(errno, true);
    }
    if (n == 0) break;
    *done = static_cast<uint16_t>(*done + n);
  }
  return kDosOk;
}

int HostFiles::StatOf(Open& f, const struct stat** st) {
  if (!f.have_stat) {
    if (fstat(f.fd, &f.st) != 0) return DosCodeFromErrno(errno);
    f.have_stat = f.read_only;
  }
  *st = &f.st;
  return kDosOk;
}

int HostFiles::Size(int handle, int32_t* size) {
  *size = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  const struct stat* st = nullptr;
  if (int code = StatOf(it->second, &st)) return code;
  *size = st->st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st->st_size);
  return kDosOk;
}

int HostFiles::GetTime(int handle, uint32_t* date_time) {
  *date_time = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (it->second.time_set) {
    *date_time = it->second.date_time;
    return kDosOk;
  }
  const struct stat* st = nullptr;
  if (int code = StatOf(it->second, &st)) return code;
  *date_time = PackDosTime(st->st_mtime);
  return kDosOk;
}

int HostFiles::SetTime(int handle, uint32_t date_time) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  it->second.time_set = true;
  it->second.written_since_time = false;
  it->second.date_time = date_time;
  return ApplyTime(it->second.fd, date_time);
}

int HostFiles::Close(int handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  Open f = it->second;
  open_.erase(it);
  int code = kDosOk;
  // A write after the time was set moved it on again.
  if (f.written_since_time) code = ApplyTime(f.fd, f.date_time);
  if (close(f.fd) != 0 && code == kDosOk) code = DosCodeFromErrno(errno, true);
  ForgetCreatedFile(f.created_slot);
  return code;
}

}  // namespace pixo
