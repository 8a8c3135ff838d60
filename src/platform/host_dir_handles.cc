#include "platform/host_dir_handles.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/host_held_closes.h"

namespace pixo {

namespace {

// The descriptors a run may hold beside the table: the standard ones, the
// files a copy and its probe hold, the run lock, a program's pipes.
constexpr unsigned long long kHeldByTheRun = 64;
// Kept at most however high the limit: far more than a collection's
// author directories and the folders of a tree, far fewer than the
// kernel's own cache of names would hold.
constexpr size_t kMostKept = 4096;
// Kept at least however low the limit: a file's source and target
// directories, and the destination's.
constexpr size_t kFewestKept = 4;

size_t CapacityFromLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return kMostKept;
  }
  return KeptHandlesFor(limit.rlim_cur);
}

// The most recently used directories that are looked for before the map.
constexpr int kRecentlyUsed = 4;

bool OutOfDescriptors(int err) {
  return err == EMFILE || err == ENFILE;
}

}  // namespace

size_t KeptHandlesFor(unsigned long long limit) {
  // Half of what the run leaves: reading ahead takes at most a quarter
  // (host_read_ahead.cc), and the rest stays free for what the logic opens.
  const unsigned long long spare = limit > kHeldByTheRun ? (limit - kHeldByTheRun) / 2 : 0;
  return std::clamp<size_t>(static_cast<size_t>(std::min<unsigned long long>(spare, kMostKept)),
                            kFewestKept, kMostKept);
}

DirHandles::DirHandles(const DriveMap& drives, size_t capacity)
    : drives_(drives), capacity_(capacity > 0 ? capacity : CapacityFromLimit()) {}

DirHandles::~DirHandles() {
  ForgetAll();
  for (const int fd : let_go_) close(fd);
}

int DirHandles::OpenNoFollow(const std::string& host_dir) const {
  std::string rest;
  if (!drives_.DriveOf(host_dir, &rest)) {
    errno = ENOENT;
    return -1;
  }
  // The drive's root as the path names it (its own links are the map's).
  size_t root_end = host_dir.size();
  if (!rest.empty()) root_end = host_dir.rfind(rest);
  std::string root = host_dir.substr(0, root_end);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  int fd = open(root.empty() ? "/" : root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  size_t at = 0;
  while (fd >= 0 && at < rest.size()) {
    size_t end = rest.find('/', at);
    if (end == std::string::npos) end = rest.size();
    const std::string comp = rest.substr(at, end - at);
    at = end + 1;
    if (comp.empty() || comp == ".") continue;
    const int next = openat(fd, comp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    const int err = errno;
    close(fd);
    errno = err;
    fd = next;
  }
  return fd;
}

int DirHandles::Borrow(const std::string& host_dir) {
  // A file's questions come about a few directories in turn (its
  // source's, its target's, the destination's): the most recent are found
  // without hashing their paths.
  auto recent = order_.begin();
  for (int i = 0; i < kRecentlyUsed && recent != order_.end(); ++i, ++recent) {
    if (recent->dir != host_dir) continue;
    if (i > 0) order_.splice(order_.begin(), order_, recent);
    return order_.front().fd;
  }
  auto found = by_dir_.find(host_dir);
  if (found != by_dir_.end()) {
    order_.splice(order_.begin(), order_, found->second);
    return order_.front().fd;
  }
  if (held_) held_->CloseAll();
  int fd = OpenFromParent(host_dir);
  if (fd < 0 && OutOfDescriptors(errno) && !order_.empty()) {
    // The process holds more than the table allowed for: what the table
    // holds goes first, and the directory is opened once more.
    ForgetAll();
    fd = OpenNoFollow(host_dir);
  }
  if (fd < 0) return -1;
  while (order_.size() >= capacity_) Close(std::prev(order_.end()));
  order_.push_front(Entry{host_dir, fd});
  by_dir_.emplace(host_dir, order_.begin());
  return fd;
}

int DirHandles::OpenFromParent(const std::string& host_dir) {
  // An author directory is one component below the destination, which is
  // kept: one openat, not a walk from the drive's root. The parent, kept
  // too, was itself opened without following a link.
  std::string rest;
  const size_t slash = host_dir.rfind('/');
  if (slash == std::string::npos || slash + 1 >= host_dir.size() ||
      !drives_.DriveOf(host_dir, &rest) || rest.empty()) {
    return OpenNoFollow(host_dir);
  }
  const char* leaf = host_dir.c_str() + slash + 1;
  if (std::string_view(leaf) == "." || std::string_view(leaf) == "..") {
    return OpenNoFollow(host_dir);
  }
  const std::string parent_dir = slash == 0 ? std::string("/") : host_dir.substr(0, slash);
  const int parent = Borrow(parent_dir);
  if (parent >= 0) {
    const int fd = openat(parent, leaf, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) return fd;
  }
  // The kept parent may be one removed since: the walk from the root
  // answers, and a parent it finds is the one kept from now on.
  const int fd = OpenNoFollow(host_dir);
  if (fd >= 0) Drop(parent_dir);
  return fd;
}

int DirHandles::BorrowStanding(const std::string& host_dir) {
  auto found = by_dir_.find(host_dir);
  if (found != by_dir_.end()) {
    found->second->have_stat = false;  // a write comes: the next listing looks again
    struct stat st;
    if (fstat(found->second->fd, &st) != 0 || st.st_nlink == 0) Close(found->second);
  }
  return Borrow(host_dir);
}

int DirHandles::BorrowWithStat(const std::string& host_dir, struct stat* st, bool* kept_before) {
  auto found = by_dir_.find(host_dir);
  *kept_before = found != by_dir_.end();
  if (*kept_before) {
    Entry& kept = *found->second;
    if (kept.have_stat) {
      *st = kept.st;
    } else if (fstat(kept.fd, st) != 0) {
      st->st_nlink = 0;
    }
    if (st->st_nlink == 0) {
      Close(found->second);
      *kept_before = false;
    }
  }
  const int fd = Borrow(host_dir);
  if (fd < 0) return -1;
  if (!*kept_before && fstat(fd, st) != 0) return -1;
  Entry& kept = order_.front();
  kept.have_stat = false;
  kept.have_identity = true;
  kept.dev = st->st_dev;
  kept.ino = st->st_ino;
  return fd;
}

int DirHandles::BorrowForListing(const std::string& host_dir, struct stat* st, bool* kept_before) {
  const int fd = BorrowWithStat(host_dir, st, kept_before);
  if (fd < 0) return -1;
  // The kept descriptor lists the directory itself: no second open of it.
  // Its position is nobody else's (the others make only *at calls with
  // it), and only a second listing needs it moved back.
  Entry& kept = order_.front();
  if (kept.listed && lseek(fd, 0, SEEK_SET) != 0) return -1;
  kept.listed = true;
  return fd;
}

int DirHandles::BorrowIfSame(const std::string& host_dir, const struct stat& st) {
  auto found = by_dir_.find(host_dir);
  if (found != by_dir_.end() && found->second->have_identity) {
    const bool same = found->second->dev == st.st_dev && found->second->ino == st.st_ino;
    const int fd = Borrow(host_dir);
    return same ? fd : -1;
  }
  struct stat own;
  bool kept_before = false;
  const int fd = BorrowWithStat(host_dir, &own, &kept_before);
  if (fd < 0) return -1;
  Entry& kept = order_.front();
  kept.have_stat = true;
  kept.st = own;
  return own.st_dev == st.st_dev && own.st_ino == st.st_ino ? fd : -1;
}

int DirHandles::Pin(const std::string& host_dir) {
  const int fd = Borrow(host_dir);
  if (fd >= 0) ++pinned_[fd];
  return fd;
}

void DirHandles::Unpin(int fd) {
  auto it = pinned_.find(fd);
  if (it == pinned_.end() || --it->second > 0) return;
  pinned_.erase(it);
  if (let_go_.erase(fd) > 0) close(fd);
}

bool DirHandles::StillAt(const std::string& host_dir, int fd) {
  struct stat kept;
  struct stat now;
  if (fstat(fd, &kept) == 0 && kept.st_nlink > 0 && stat(host_dir.c_str(), &now) == 0 &&
      now.st_dev == kept.st_dev && now.st_ino == kept.st_ino) {
    return true;
  }
  Drop(host_dir);
  return false;
}

void DirHandles::Drop(const std::string& host_dir) {
  auto found = by_dir_.find(host_dir);
  if (found != by_dir_.end()) Close(found->second);
}

void DirHandles::Close(std::list<Entry>::iterator it) {
  // A pinned descriptor stays open for its holder, out of the table.
  if (pinned_.count(it->fd) > 0) {
    let_go_.insert(it->fd);
  } else {
    close(it->fd);
  }
  by_dir_.erase(it->dir);
  order_.erase(it);
}

void DirHandles::ForgetAll() {
  while (!order_.empty()) Close(order_.begin());
}

bool StatInDir(DirHandles& handles, const std::string& host_dir, const char* leaf, struct stat* st,
               LinkState* link, bool recheck) {
  *link = LinkState::kUnknown;
  std::string path;
  int dir_fd = -1;
  int got = -1;
  for (int attempt = 0; attempt < 2; ++attempt) {
    dir_fd = handles.Borrow(host_dir);
    if (dir_fd < 0) {
      if (errno == ENOENT) return false;
      // A directory reached through a link on its way from the drive's
      // root is still looked at: by its path.
      path = host_dir;
      if (path.empty() || path.back() != '/') path += '/';
      path += leaf;
      dir_fd = AT_FDCWD;
      leaf = path.c_str();
    }
    got = fstatat(dir_fd, leaf, st, AT_SYMLINK_NOFOLLOW);
    if (got == 0 || errno != ENOENT || dir_fd == AT_FDCWD || !recheck) break;
    // Nothing there, unless the kept directory was removed or renamed
    // since and another stands under its name now: that one is asked.
    const bool still = handles.StillAt(host_dir, dir_fd);
    errno = ENOENT;
    if (still) break;
  }
  if (got != 0) return false;
  if (!S_ISLNK(st->st_mode)) {
    *link = LinkState::kNone;
    return true;
  }
  *link = LinkState::kLink;
  return fstatat(dir_fd, leaf, st, 0) == 0;
}

}  // namespace pixo
