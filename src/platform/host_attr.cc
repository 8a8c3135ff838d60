#include "platform/host_attr.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string_view>
#include <utility>

#include "platform/dos.h"
#include "platform/dos_time.h"
#include "platform/host_errors.h"

namespace pixo {

namespace {

constexpr const char* kXattr = "user.DOSATTRIB";
// The bits user.DOSATTRIB carries for us.
constexpr uint16_t kKeptBits = kAttrHidden | kAttrSystem | kAttrArchive;

// The attribute byte of user.DOSATTRIB; false when absent or not the text form.
// Read through fd where it is open on the entry (no walk of the path).
bool ReadDosAttrib(const std::string& path, int fd, uint16_t* value) {
  char buf[64];
  ssize_t n = fd >= 0 ? fgetxattr(fd, kXattr, buf, sizeof buf - 1)
                      : getxattr(path.c_str(), kXattr, buf, sizeof buf - 1);
  if (n < 3) return false;
  buf[n] = '\0';
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;
  char* end = nullptr;
  unsigned long v = std::strtoul(buf + 2, &end, 16);
  if (end == buf + 2) return false;
  *value = static_cast<uint16_t>(v & 0xFF);
  return true;
}

std::string_view BaseName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// What user.DOSATTRIB of an entry held, by the entry's device and inode.
// Every change of an extended attribute moves the entry's ctime on, so the
// answer holds as long as the ctime it was read at: most entries have no
// record, and asking again for each question would cost a call each time.
struct KnownAttrib {
  timespec ctime{};
  bool present = false;
  uint16_t value = 0;
};

std::map<std::pair<dev_t, ino_t>, KnownAttrib>& KnownAttribs() {
  static std::map<std::pair<dev_t, ino_t>, KnownAttrib> known;
  return known;
}

// Entries remembered at most; beyond that the memory starts afresh. The
// questions that come back to an entry (its directory, for each file filed
// into it) come soon after one another.
constexpr size_t kMaxKnownAttribs = 4096;

bool StoredDosAttrib(const std::string& path, const struct stat& st, uint16_t* value, int fd = -1) {
  auto& known = KnownAttribs();
  auto key = std::make_pair(st.st_dev, st.st_ino);
  auto it = known.find(key);
  if (it != known.end() && it->second.ctime.tv_sec == st.st_ctim.tv_sec &&
      it->second.ctime.tv_nsec == st.st_ctim.tv_nsec) {
    *value = it->second.value;
    return it->second.present;
  }
  KnownAttrib k;
  k.ctime = st.st_ctim;
  k.present = ReadDosAttrib(path, fd, &k.value);
  if (known.size() >= kMaxKnownAttribs) known.clear();
  known[key] = k;
  *value = k.value;
  return k.present;
}

}  // namespace

uint16_t HostAttr(const std::string& host_path, const struct stat& st) {
  return HostAttrOfOpenFile(-1, host_path, st);
}

uint16_t HostAttrOfOpenFile(int fd, const std::string& host_path, const struct stat& st) {
  bool dir = S_ISDIR(st.st_mode);
  uint16_t attr = dir ? kAttrDirectory : kAttrArchive;
  uint16_t stored;
  // A directory's archive bit is kept as a file's is: off unless set.
  if (StoredDosAttrib(host_path, st, &stored, fd)) {
    attr = static_cast<uint16_t>((attr & ~kKeptBits) | (stored & kKeptBits));
  }
  if (!(st.st_mode & S_IWUSR)) attr |= kAttrReadOnly;
  const std::string_view name = BaseName(host_path);
  if (!name.empty() && name[0] == '.') attr |= kAttrHidden;
  return attr;
}

bool IsLinkToDir(const std::string& host_path, const struct stat& st) {
  if (!S_ISDIR(st.st_mode)) return false;
  // An author directory is asked about for every file filed into it: the
  // answer is kept for the directory it led to. A link put in its place
  // later that leads to another directory is seen; one that leads to the
  // very same directory is refused by the writes, which never follow one.
  struct Known {
    dev_t dev;
    ino_t ino;
    bool link;
  };
  static std::map<std::string, Known> known;
  auto it = known.find(host_path);
  if (it != known.end() && it->second.dev == st.st_dev && it->second.ino == st.st_ino) {
    return it->second.link;
  }
  struct stat own;
  const bool link = lstat(host_path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  if (known.size() >= kMaxKnownAttribs) known.clear();
  known[host_path] = Known{st.st_dev, st.st_ino, link};
  return link;
}

uint16_t HostEntryAttr(const std::string& host_path, const struct stat& st) {
  return IsLinkToDir(host_path, st) ? kAttrLinkedDir : HostAttr(host_path, st);
}

void ForgetHostAttr(const struct stat& st) {
  KnownAttribs().erase(std::make_pair(st.st_dev, st.st_ino));
}

namespace {

// Sets the attribute word through ops, which reach the entry by its path or
// by an open descriptor: stat, removexattr, setxattr and chmod as the
// system names them.
template <typename Ops>
int SetAttrThrough(const Ops& ops, uint16_t attr, bool never_had_record = false) {
  struct stat st;
  if (ops.stat(&st) != 0) return DosCodeFromErrno(errno);
  if (attr & kAttrVolume) return kDosAccessDenied;
  // A change within the tick of the ctime it was read at would not show.
  ForgetHostAttr(st);
  bool dir = S_ISDIR(st.st_mode);
  if ((attr & kAttrDirectory) && !dir) return kDosAccessDenied;

  uint16_t kept = attr & kKeptBits;
  uint16_t default_bits = dir ? 0 : kAttrArchive;
  if (kept == default_bits) {
    if (!never_had_record && ops.removexattr(kXattr) != 0 && errno != ENODATA && errno != ENOTSUP) {
      return DosCodeFromErrno(errno, true);
    }
  } else {
    char text[8];
    uint16_t byte =
        static_cast<uint16_t>(kept | (attr & kAttrReadOnly) | (dir ? kAttrDirectory : 0));
    int len = std::snprintf(text, sizeof text, "0x%x", byte);
    if (ops.setxattr(kXattr, text, static_cast<size_t>(len)) != 0) {
      return errno == ENOTSUP ? kDosAccessDenied : DosCodeFromErrno(errno, true);
    }
  }
  mode_t mode = st.st_mode & 07777;
  if (attr & kAttrReadOnly) {
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  } else if (!(mode & S_IWUSR)) {
    mode |= S_IWUSR;
  }
  if (mode != (st.st_mode & 07777) && ops.chmod(mode) != 0) return DosCodeFromErrno(errno, true);
  return kDosOk;
}

struct ByPath {
  const char* path;
  int stat(struct stat* st) const { return ::stat(path, st); }
  int removexattr(const char* name) const { return ::removexattr(path, name); }
  int setxattr(const char* name, const char* value, size_t size) const {
    return ::setxattr(path, name, value, size, 0);
  }
  int chmod(mode_t mode) const { return ::chmod(path, mode); }
};

struct ByDescriptor {
  int fd;
  int stat(struct stat* st) const { return ::fstat(fd, st); }
  int removexattr(const char* name) const { return ::fremovexattr(fd, name); }
  int setxattr(const char* name, const char* value, size_t size) const {
    return ::fsetxattr(fd, name, value, size, 0);
  }
  int chmod(mode_t mode) const { return ::fchmod(fd, mode); }
};

}  // namespace

int SetHostAttr(const std::string& host_path, uint16_t attr) {
  return SetAttrThrough(ByPath{host_path.c_str()}, attr);
}

int SetHostAttrOfOpenFile(int fd, uint16_t attr, bool never_had_record) {
  return SetAttrThrough(ByDescriptor{fd}, attr, never_had_record);
}

uint32_t PackDosTime(time_t t) {
  struct tm tm;
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) return (1u << 5 | 1u) << 16;
  if (tm.tm_year > 80 + 127) tm.tm_year = 80 + 127;
  DosDateTime d;
  d.year = tm.tm_year + 1900;
  d.month = tm.tm_mon + 1;
  d.day = tm.tm_mday;
  d.hour = tm.tm_hour;
  d.minute = tm.tm_min;
  d.second = tm.tm_sec;
  return PackDosDateTime(d);
}

time_t UnpackDosTime(uint32_t date_time) {
  // mktime reads the time zone again on every call (a stat of the zone
  // file); a collection's files share few date-times, so the last answer
  // is kept.
  static uint32_t last_date_time = 0;
  static time_t last_time = 0;
  static bool have_last = false;
  if (have_last && date_time == last_date_time) return last_time;
  std::tm tm = LocalTmOf(UnpackDosDateTime(date_time));
  time_t t = mktime(&tm);
  last_date_time = date_time;
  last_time = t;
  have_last = true;
  return t;
}

}  // namespace pixo
