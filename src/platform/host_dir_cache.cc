#include "platform/host_dir_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host_dir_handles.h"
#include "platform/host_target.h"

namespace pixo {

namespace {

// Listings kept at once; beyond that the cache starts afresh, which only
// costs rereads.
constexpr size_t kMaxListings = 256;
// Additions kept beside a listing before they are merged into it: at
// least these, and up to an eighth of the listing, so that merging costs
// a few moves an addition and the additions' room stays small.
constexpr size_t kMinAdded = 64;
constexpr size_t kAddedShare = 8;
// How long a racy listing is trusted, in multiples of what its last read
// cost, where that is longer than the constructor's minimum: the rereads
// of a large directory then cost at most an eighth of the time.
constexpr int64_t kRacyTrustReads = 8;

int64_t Ns(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

class SystemClock : public DirCacheClock {
 public:
  int64_t MonotonicNs() override { return Now(CLOCK_MONOTONIC); }
  int64_t RealNs() override { return Now(CLOCK_REALTIME); }
  int64_t FileTimeTickNs() override {
    timespec res{};
    clock_getres(CLOCK_REALTIME_COARSE, &res);
    return Ns(res);
  }

 private:
  static int64_t Now(clockid_t id) {
    timespec t;
    clock_gettime(id, &t);
    return Ns(t);
  }
};

}  // namespace

DirCacheClock& SystemDirCacheClock() {
  static SystemClock clock;
  return clock;
}

bool DirCache::Usable(const Listing& l, int64_t now_ns) {
  return !l.stale && (!l.racy || now_ns < l.trusted_until_ns);
}

bool DirCache::Shows(const Listing& l, const struct stat& st) {
  return l.dev == st.st_dev && l.ino == st.st_ino && Ns(l.mtime) == Ns(st.st_mtim);
}

int64_t DirCache::RacyTrustEnds(const Listing& l) const {
  return clock_.MonotonicNs() + std::max(racy_trust_ns_, kRacyTrustReads * l.read_cost_ns);
}

DirCache::Listing* DirCache::Find(const std::string& dir) {
  if (last_listing_ && dir == last_dir_) return last_listing_;
  auto it = listings_.find(dir);
  if (it == listings_.end()) return nullptr;
  last_dir_ = dir;
  last_listing_ = &it->second;
  return last_listing_;
}

DirCache::Listing* DirCache::Find(const std::string& dir, Place* place) {
  if (place->listing && place->retirements == retirements_) return place->listing;
  Listing* found = Find(dir);
  if (found) *place = Place(found, retirements_);
  return found;
}

DirCache::Listing* DirCache::Current(const std::string& dir, Listing* found, struct stat* st,
                                     bool* stat_ok, int64_t now_ns) {
  const int64_t now = now_ns;
  if (found && Usable(*found, now) && now - found->verified_ns < verify_ns_) return found;
  *stat_ok = stat(dir.c_str(), st) == 0;
  if (!found || !*stat_ok || !Usable(*found, now) || !ShowsOrTakes(*found, *st)) {
    if (found) LetGoIfReplaced(dir, *found, *stat_ok ? st : nullptr);
    return nullptr;
  }
  found->verified_ns = now;
  return found;
}

DirCache::Listing& DirCache::Fresh(const std::string& dir, Listing* found) {
  struct stat st;
  bool ok = false;
  // A listing that must be read anyway is read through the kept handle,
  // whose fstat stamps it; one to be verified is looked at by its path.
  int fd = -1;
  bool kept_before = false;
  // One reading of the clock serves both questions: a lookup comes here
  // for every file.
  const int64_t now_ns = clock_.MonotonicNs();
  bool by_path = !handles_ || (found && Usable(*found, now_ns));
  if (!by_path) {
    fd = handles_->BorrowForListing(dir, &st, &kept_before);
    ok = fd >= 0;
    // A link on the way from the drive's root, or a directory that cannot
    // be opened (no read right): looked at by the path, as before there
    // were handles.
    by_path = !ok && errno != ENOENT;
  }
  if (by_path) {
    if (Listing* current = Current(dir, found, &st, &ok, now_ns)) return *current;
  }
  if (listings_.size() >= kMaxListings && !found) Retire();
  Listing& l = listings_[dir];
  // The names the directory showed so far in the run stay its entries'.
  Given before = TakeGivenNames(dir, l);
  l = Listing();
  NamesMayMove();
  if (!ok) {
    // Stays stale: read again next time, around the names given so far.
    retired_[dir] = std::move(before);
    return l;
  }
  ++reads_;
  const int64_t started_ns = clock_.MonotonicNs();
  l.verified_ns = started_ns;
  if (fd >= 0) {
    ReadEntries(fd, l);
  } else if (const int own = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); own >= 0) {
    ReadEntries(own, l);
    close(own);
  }
  // A directory made anew under the same path is another one.
  const bool same_dir = before.dev == st.st_dev && before.ino == st.st_ino;
  l.entries.Seal(same_dir ? &before.entries : nullptr);
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.mtime = st.st_mtim;
  l.stale = false;
  l.unconfirmed = fd >= 0 && kept_before;
  // File times advance in clock ticks: a change in the same tick as the
  // read would leave the time as it was. A listing read so soon after the
  // last change is racy: trusted for a while only, then read again (see
  // the header).
  l.racy = clock_.RealNs() - Ns(st.st_mtim) < kRacyNs;
  l.read_cost_ns = clock_.MonotonicNs() - started_ns;
  if (l.racy) {
    l.trusted_until_ns = RacyTrustEnds(l);
    l.racy_since_ns = started_ns;
  }
  return l;
}

void DirCache::ReadEntries(int fd, Listing& l) {
  // The records of getdents64 in a buffer of the size readdir uses.
  alignas(dirent64) char buffer[32768];
  for (ssize_t n; (n = getdents64(fd, buffer, sizeof buffer)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
      at += e->d_reclen;
      const std::string_view name = e->d_name;
      if (name == "." || name == ".." || IsPendingTargetName(name)) continue;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type != DT_REG && e->d_type != DT_DIR) {
        // Links and unknown types: what they lead to decides.
        struct stat target;
        if (fstatat(fd, e->d_name, &target, 0) != 0) continue;
        if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) continue;
        is_dir = S_ISDIR(target.st_mode);
      }
      l.entries.Read(name, is_dir);
    }
  }
}

void DirCache::LetGoIfReplaced(const std::string& dir, const Listing& l, const struct stat* now) {
  if (handles_ && (!now || now->st_dev != l.dev || now->st_ino != l.ino)) handles_->Drop(dir);
}

const DirListing& DirCache::Entries(const std::string& dir) {
  Listing& l = Fresh(dir, Find(dir));
  l.entries.Merge();
  return l.entries;
}

bool DirCache::ReplacedSinceRead(const std::string& dir, Listing& l) {
  if (!l.unconfirmed || !handles_) return false;
  l.unconfirmed = false;
  const int fd = handles_->Borrow(dir);
  if (fd < 0 || handles_->StillAt(dir, fd)) return false;
  NamesMayMove();
  l.stale = true;
  return true;
}

std::optional<HostEntryRef> DirCache::FindShort(const std::string& dir,
                                                std::string_view short_name) {
  Listing& l = Fresh(dir, Find(dir));
  std::optional<HostEntryRef> hit = l.entries.FindShort(short_name);
  if (!hit && ReplacedSinceRead(dir, l)) hit = Fresh(dir, &l).entries.FindShort(short_name);
  return hit;
}

std::optional<HostEntryRef> DirCache::FindShortIfListed(const std::string& dir,
                                                        std::string_view short_name, bool* listed,
                                                        Place* place) {
  // A retired listing holds names given out: the directory is read again
  // around them rather than looked at by a stat of a plain name.
  Listing* found = place ? Find(dir, place) : Find(dir);
  *listed = found != nullptr || retired_.count(dir) != 0;
  if (!*listed) return std::nullopt;
  Listing& l = Fresh(dir, found);
  std::optional<HostEntryRef> hit = l.entries.FindShort(short_name);
  if (!hit && ReplacedSinceRead(dir, l)) hit = Fresh(dir, &l).entries.FindShort(short_name);
  return hit;
}

std::optional<HostEntryRef> DirCache::FindHost(const std::string& dir, std::string_view host_name) {
  Listing& l = Fresh(dir, Find(dir));
  std::optional<HostEntryRef> hit = l.entries.FindHost(host_name);
  if (!hit && ReplacedSinceRead(dir, l)) hit = Fresh(dir, &l).entries.FindHost(host_name);
  return hit;
}

void DirCache::Changed(const std::string& dir) {
  NamesMayMove();
  auto it = listings_.find(dir);
  if (it != listings_.end()) it->second.stale = true;
}

void DirCache::TakeOwnChange(Listing& l, const struct stat& st) {
  ++epoch_;
  // Taking on the new time could hide an outside change of the same tick
  // (or of the tick the listing was read in) for good; as a racy listing
  // it is read again once its time of trust is over. A listing that is
  // racy already keeps its time: changes do not put the read off.
  l.mtime = st.st_mtim;
  l.own_change_unseen = false;
  if (!l.racy) {
    l.racy = true;
    l.trusted_until_ns = RacyTrustEnds(l);
    l.racy_since_ns = clock_.MonotonicNs();
  }
}

void DirCache::TakeOwnChangeUnseen(Listing& l) {
  ++epoch_;
  l.own_change_unseen = true;
  if (!l.racy) {
    l.racy = true;
    l.trusted_until_ns = RacyTrustEnds(l);
    l.racy_since_ns = clock_.MonotonicNs();
  }
}

bool DirCache::ShowsOrTakes(Listing& l, const struct stat& st) {
  if (Shows(l, st)) return true;
  // The first look after the layer's own change: the same directory with
  // a new time is that change. The listing is racy since, so an outside
  // change made before this look is seen when it is read again.
  if (!l.own_change_unseen || l.dev != st.st_dev || l.ino != st.st_ino) return false;
  l.own_change_unseen = false;
  l.mtime = st.st_mtim;
  return true;
}

void DirCache::Verify(const std::string& dir) {
  auto it = listings_.find(dir);
  if (it == listings_.end() || it->second.stale) return;  // read at the next question
  Listing& l = it->second;
  struct stat st;
  const int64_t now = clock_.MonotonicNs();
  // A racy listing may lack a change of its tick: it is trusted a while
  // at most, so that a directory that keeps changing is read again once
  // in that while, not at every search.
  const int64_t racy_trust =
      std::max(std::min(racy_trust_ns_, kRacyTrustNs), kRacyTrustReads * l.read_cost_ns);
  const bool stat_ok = stat(dir.c_str(), &st) == 0;
  if (!stat_ok || !ShowsOrTakes(l, st) || (l.racy && now - l.racy_since_ns >= racy_trust)) {
    NamesMayMove();
    l.stale = true;
    LetGoIfReplaced(dir, l, stat_ok ? &st : nullptr);
    return;
  }
  l.verified_ns = now;
}

void DirCache::Forget(int64_t since_ns) {
  // File times come from a clock that runs at most one of its ticks behind
  // the real time: a change made after `since` bears a time no older than
  // a tick before it. A listing whose time is older still cannot hide such
  // a change; the others, racy ones among them, might.
  const int64_t safe_before_ns = since_ns - 2 * clock_.FileTimeTickNs() - 1000 * 1000;
  const int64_t unverified_ns = clock_.MonotonicNs() - verify_ns_;  // to be looked at again
  NamesMayMove();
  for (auto& [dir, listing] : listings_) {
    listing.verified_ns = unverified_ns;
    if (listing.racy && Ns(listing.mtime) >= safe_before_ns) listing.stale = true;
  }
}

DirCache::Given DirCache::TakeGivenNames(const std::string& dir, Listing& l) {
  Given given;
  auto retired = retired_.find(dir);
  if (retired != retired_.end()) {
    given = std::move(retired->second);
    retired_.erase(retired);
  } else {
    given.dev = l.dev;
    given.ino = l.ino;
    given.entries = std::move(l.entries);
  }
  given.entries.Merge();
  return given;
}

void DirCache::Retire() {
  // The listings go, but not the names they gave out: those are kept,
  // compactly, until their directories are read again.
  for (auto& [dir, listing] : listings_) {
    Given& given = retired_[dir];
    given.dev = listing.dev;
    given.ino = listing.ino;
    given.entries = std::move(listing.entries);
  }
  listings_.clear();
  last_listing_ = nullptr;
  ++retirements_;
}

void DirCache::Removed(const std::string& dir, const std::string& host_name) {
  NamesMayMove();
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& l = it->second;
  if (l.stale) return;
  std::optional<HostEntryRef> at = l.entries.FindHost(host_name);
  struct stat st;
  if (!at || stat(dir.c_str(), &st) != 0 || st.st_dev != l.dev || st.st_ino != l.ino) {
    l.stale = true;
    return;
  }
  // Every other entry keeps the name it shows. A first read would give
  // others where the entry gave up a plain name (a case twin, which shows
  // a mangled name while the plain one is taken, would show it) or a name
  // with a '~' (one that a mangled name may have had to step around).
  std::string plain = PlainShortName(host_name);
  const bool names_stay = !plain.empty() && at->short_name == plain &&
                          plain.find('~') == std::string::npos &&
                          !l.entries.HasTwinWaitingFor(plain, host_name);
  if (!names_stay) l.entries.NoLongerAsFirstRead();
  l.entries.Remove(host_name);
  TakeOwnChange(l, st);
}

void DirCache::Unlisted(const std::string& dir) {
  ++epoch_;
  auto it = listings_.find(dir);
  if (it == listings_.end() || it->second.stale) return;
  Listing& l = it->second;
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || st.st_dev != l.dev || st.st_ino != l.ino) {
    NamesMayMove();
    l.stale = true;
    return;
  }
  TakeOwnChange(l, st);
}

std::string DirCache::NameIfAdded(const std::string& dir, const std::string& host_name) {
  Listing& l = Fresh(dir, Find(dir));
  if (l.stale || l.entries.FindHost(host_name)) return {};
  return l.entries.NameIfAdded(host_name);
}

void DirCache::Added(const std::string& dir, const std::string& host_name, bool is_dir) {
  ++epoch_;
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;  // read when it is first needed
  Listing& l = it->second;
  if (l.stale) return;
  std::string short_name = l.entries.NameIfAdded(host_name);
  if (short_name.empty()) {
    NamesMayMove();
    l.stale = true;
    return;
  }
  // The name it shows takes no name from another entry: a read now would
  // give the same listing. The layer made the entry in this directory (by
  // a descriptor of it, or its path), so no stat is needed to know that:
  // the directory's new time is taken at the next look at it.
  l.entries.Add(host_name, short_name, is_dir);
  TakeOwnChangeUnseen(l);
  if (l.entries.Additions() > std::max(kMinAdded, l.entries.Size() / kAddedShare)) {
    l.entries.Merge();
  }
}

}  // namespace pixo
