#include "platform/host_dir_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include "platform/dos_name.h"
#include "platform/host_names.h"
#include "platform/host_target.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// Listings kept at once; beyond that the cache starts afresh, which only
// costs rereads.
constexpr size_t kMaxListings = 256;
// Additions kept beside a listing before they are merged into it.
constexpr size_t kMaxAdded = 1024;
// Mangled names tried for one entry before an addition is left to a read
// (a read tries until a name is free; a hash of 36^3 values rarely needs
// two).
constexpr uint32_t kMaxSalts = 64;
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

// The order of std::string's operator<, without a call to memcmp for
// every comparison: names are short, and a listing is sorted and searched
// by them thousands of times.
inline bool NameLess(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[i]);
  }
  return a.size() < b.size();
}

struct NameOrder {
  bool operator()(const std::string& a, const std::string& b) const { return NameLess(a, b); }
};

uint32_t Fnv1a(std::string_view bytes, uint32_t salt) {
  uint32_t h = 2166136261u ^ salt;
  for (char c : bytes) {
    h ^= static_cast<uint8_t>(c);
    h *= 16777619u;
  }
  return h;
}

// Up to limit bytes of part that may stand in a short name, letters
// upper-cased; double-byte characters are kept whole or not at all.
std::string ShortPart(std::string_view part, size_t limit, bool sjis) {
  std::string out;
  for (SjisChar c : SjisChars(part, sjis ? SjisReading::kShiftJis : SjisReading::kSingleBytes)) {
    if (out.size() >= limit) break;
    if (c.IsDoubleByte()) {
      if (out.size() + 2 <= limit) out.append(part.substr(c.pos, 2));
      continue;
    }
    if (c.first >= 0x80) continue;  // not convertible: leave it out
    const char one[1] = {AsciiUpper(static_cast<char>(c.first))};
    if (one[0] == '.' || one[0] == '~' || !IsValidDosName(std::string_view(one, 1))) continue;
    out += one[0];
  }
  return out;
}

// The fixed parts of a mangled name with `digits` hash digits: a prefix of
// the base (at most 7 - digits bytes, "_" when nothing of it may stand)
// and up to three bytes of extension.
struct MangleForm {
  std::string prefix;
  std::string ext;
};

MangleForm FormOf(const std::string& host, int digits) {
  std::string sjis;
  bool converts = HostNameToSjis(host, &sjis);
  std::string_view name = converts ? std::string_view(sjis) : std::string_view(host);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  size_t dot = converts ? SjisFindLast(name, '.') : name.rfind('.');
  std::string_view base = dot == std::string_view::npos ? name : name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  MangleForm form{ShortPart(base, static_cast<size_t>(7 - digits), converts),
                  ShortPart(ext, 3, converts)};
  if (form.prefix.empty()) form.prefix.assign(1, '_');
  return form;
}

uint32_t NameSpace(int digits) {
  uint32_t space = 1;
  for (int k = 0; k < digits; ++k) space *= 36;
  return space;
}

// The mangled name of host for salt: "PREF~X7Q.EXT" with three hash
// digits, or with more digits and a shorter prefix where three are used up.
// form is FormOf(host, digits), taken once for all the salts tried.
std::string Mangle(const MangleForm& form, const std::string& host, uint32_t salt, int digits) {
  uint32_t h = Fnv1a(host, salt) % NameSpace(digits);
  const char* alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::string hash(static_cast<size_t>(digits), '0');
  for (int k = digits - 1; k >= 0; --k, h /= 36) hash[static_cast<size_t>(k)] = alphabet[h % 36];
  std::string result = form.prefix + "~" + hash;
  if (!form.ext.empty()) result += "." + form.ext;
  return result;
}

// Hash digits a mangled name may have: the shortest prefix is one byte.
constexpr int kFewestDigits = 3;
constexpr int kMostDigits = 6;

// The first mangled name of host that nothing holds. used counts the names
// given so far for each form; a form whose names are all given is passed
// over for the next longer one, so that a directory with more than 36^3
// long names of one prefix and extension does not search a full space
// without end. Every name that three digits can give comes out as before.
std::string FirstFreeMangledName(const std::string& host, std::set<std::string, NameOrder>* taken,
                                 std::map<std::string, uint32_t>* used) {
  for (int digits = kFewestDigits; digits <= kMostDigits; ++digits) {
    MangleForm form = FormOf(host, digits);
    uint32_t& given = (*used)[form.prefix + "~" + std::to_string(digits) + "." + form.ext];
    const uint32_t space = NameSpace(digits);
    if (given >= space) continue;
    // Plain names may hold some of the form's names too, so the search is
    // bounded; a free name is found long before the bound.
    const uint64_t tries = std::min<uint64_t>(uint64_t{8} * space, UINT32_MAX);
    for (uint64_t salt = 0; salt < tries; ++salt) {
      std::string name = Mangle(form, host, static_cast<uint32_t>(salt), digits);
      if (taken->insert(name).second) {
        ++given;
        return name;
      }
    }
  }
  std::abort();  // 36^6 names of one form in one directory: no host holds so many
}

// The short name a host name shows as it stands; empty when it has none.
std::string PlainShortName(const std::string& host) {
  std::string sjis;
  if (host.empty() || host[0] == '.' || !HostNameToSjis(host, &sjis)) return {};
  Text<12> normal;
  if (sjis.size() > 12 || !NormalizeDosName(sjis, &normal) || normal.View() != sjis) return {};
  return std::string(DosUpperName(sjis).View());
}

}  // namespace

std::vector<HostEntry> AssignShortNames(std::vector<HostEntry> entries,
                                        std::vector<size_t>* host_order) {
  std::sort(entries.begin(), entries.end(),
            [](const HostEntry& a, const HostEntry& b) { return NameLess(a.host, b.host); });
  std::set<std::string, NameOrder> taken;
  std::vector<size_t> to_mangle;
  for (size_t i = 0; i < entries.size(); ++i) {
    std::string plain = PlainShortName(entries[i].host);
    if (!plain.empty() && taken.insert(plain).second) {
      entries[i].short_name = plain;
    } else {
      to_mangle.push_back(i);
    }
  }
  std::map<std::string, uint32_t> used;
  for (size_t i : to_mangle)
    entries[i].short_name = FirstFreeMangledName(entries[i].host, &taken, &used);
  // Sorted by short name through indices, so that the host order (the
  // one the entries are in now) comes with it.
  std::vector<size_t> by_short(entries.size());
  for (size_t i = 0; i < by_short.size(); ++i) by_short[i] = i;
  std::sort(by_short.begin(), by_short.end(), [&entries](size_t a, size_t b) {
    return NameLess(entries[a].short_name, entries[b].short_name);
  });
  std::vector<HostEntry> sorted;
  sorted.reserve(entries.size());
  if (host_order) host_order->assign(entries.size(), 0);
  for (size_t k = 0; k < by_short.size(); ++k) {
    if (host_order) (*host_order)[by_short[k]] = k;
    sorted.push_back(std::move(entries[by_short[k]]));
  }
  return sorted;
}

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

DirCache::Listing* DirCache::Current(const std::string& dir, struct stat* st, bool* stat_ok) {
  auto it = listings_.find(dir);
  int64_t now = clock_.MonotonicNs();
  if (it != listings_.end()) {
    Listing& l = it->second;
    if (Usable(l, now) && now - l.verified_ns < verify_ns_) return &l;
  }
  *stat_ok = stat(dir.c_str(), st) == 0;
  if (it == listings_.end() || !*stat_ok || !Usable(it->second, now) || !Shows(it->second, *st)) {
    return nullptr;
  }
  it->second.verified_ns = now;
  return &it->second;
}

DirCache::Listing& DirCache::Fresh(const std::string& dir) {
  struct stat st;
  bool ok = false;
  if (Listing* current = Current(dir, &st, &ok)) return *current;
  if (listings_.size() >= kMaxListings && !listings_.count(dir)) listings_.clear();
  Listing& l = listings_[dir];
  l = Listing();
  NamesMayMove();
  if (!ok) return l;  // stays stale: read again next time
  ++reads_;
  const int64_t started_ns = clock_.MonotonicNs();
  l.verified_ns = started_ns;
  std::vector<HostEntry> entries;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == ".." || IsPendingTargetName(name)) continue;
      bool is_dir = e->d_type == DT_DIR;
      if (e->d_type != DT_REG && e->d_type != DT_DIR) {
        // Links and unknown types: what they lead to decides.
        struct stat target;
        if (stat((dir + "/" + name).c_str(), &target) != 0) continue;
        if (!S_ISREG(target.st_mode) && !S_ISDIR(target.st_mode)) continue;
        is_dir = S_ISDIR(target.st_mode);
      }
      entries.push_back({name, {}, is_dir});
    }
    closedir(d);
  }
  l.by_short = AssignShortNames(std::move(entries), &l.by_host);
  l.dev = st.st_dev;
  l.ino = st.st_ino;
  l.mtime = st.st_mtim;
  l.stale = false;
  // File times advance in clock ticks: a change in the same tick as the
  // read would leave the time as it was. A listing read so soon after the
  // last change is racy: trusted for a while only, then read again (see
  // the header).
  l.racy = clock_.RealNs() - Ns(st.st_mtim) < kRacyNs;
  l.read_cost_ns = clock_.MonotonicNs() - started_ns;
  if (l.racy) l.trusted_until_ns = RacyTrustEnds(l);
  return l;
}

void DirCache::Merge(Listing& l) {
  if (l.added.empty()) return;
  const size_t n = l.by_short.size(), m = l.added.size();
  std::vector<HostEntry> merged;
  merged.reserve(n + m);
  std::vector<size_t> old_at(n), added_at(m);
  for (size_t i = 0, j = 0; i < n || j < m;) {
    if (j == m || (i < n && NameLess(l.by_short[i].short_name, l.added[j].short_name))) {
      old_at[i] = merged.size();
      merged.push_back(std::move(l.by_short[i++]));
    } else {
      added_at[j] = merged.size();
      merged.push_back(std::move(l.added[j++]));
    }
  }
  // The host order: the old one renumbered, merged with the additions'.
  auto host_less = [&merged](size_t a, size_t b) {
    return NameLess(merged[a].host, merged[b].host);
  };
  std::sort(added_at.begin(), added_at.end(), host_less);
  std::vector<size_t> by_host;
  by_host.reserve(n + m);
  for (size_t& i : l.by_host) i = old_at[i];
  std::merge(l.by_host.begin(), l.by_host.end(), added_at.begin(), added_at.end(),
             std::back_inserter(by_host), host_less);
  l.by_short = std::move(merged);
  l.by_host = std::move(by_host);
  l.added.clear();
}

const std::vector<HostEntry>& DirCache::Entries(const std::string& dir) {
  Listing& l = Fresh(dir);
  Merge(l);
  return l.by_short;
}

namespace {

const HostEntry* FindIn(const std::vector<HostEntry>& v, std::string_view short_name) {
  auto it = std::lower_bound(
      v.begin(), v.end(), short_name,
      [](const HostEntry& e, std::string_view n) { return NameLess(e.short_name, n); });
  return it != v.end() && it->short_name == short_name ? &*it : nullptr;
}

}  // namespace

const HostEntry* DirCache::FindShort(const std::string& dir, std::string_view short_name) {
  Listing& l = Fresh(dir);
  const HostEntry* e = FindIn(l.by_short, short_name);
  if (!e) e = FindIn(l.added, short_name);
  if (e || former_.empty()) return e;
  // A name the entry showed before the layer removed a twin of it.
  auto dir_it = former_.find(dir);
  if (dir_it == former_.end()) return nullptr;
  auto it = dir_it->second.find(std::string(short_name));
  if (it == dir_it->second.end()) return nullptr;
  const HostEntry* now = FindHost(dir, it->second.host);
  return now && now->is_dir == it->second.is_dir ? &it->second : nullptr;
}

const HostEntry* DirCache::FindShortIfListed(const std::string& dir, std::string_view short_name,
                                             bool* listed) {
  *listed = listings_.count(dir) != 0;
  return *listed ? FindShort(dir, short_name) : nullptr;
}

const HostEntry* DirCache::FindHost(const std::string& dir, std::string_view host_name) {
  Listing& l = Fresh(dir);
  auto it = std::lower_bound(
      l.by_host.begin(), l.by_host.end(), host_name,
      [&l](size_t i, std::string_view n) { return NameLess(l.by_short[i].host, n); });
  if (it != l.by_host.end() && l.by_short[*it].host == host_name) return &l.by_short[*it];
  for (const HostEntry& e : l.added) {
    if (e.host == host_name) return &e;
  }
  return nullptr;
}

void DirCache::Changed(const std::string& dir) {
  NamesMayMove();
  auto it = listings_.find(dir);
  if (it != listings_.end()) it->second.stale = true;
}

void DirCache::TakeOwnChange(Listing& l, const struct stat& st) {
  // Taking on the new time could hide an outside change of the same tick
  // (or of the tick the listing was read in) for good; as a racy listing
  // it is read again once its time of trust is over. A listing that is
  // racy already keeps its time: changes do not put the read off.
  l.mtime = st.st_mtim;
  if (!l.racy) {
    l.racy = true;
    l.trusted_until_ns = RacyTrustEnds(l);
  }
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

void DirCache::KeepFormerNames(const std::string& dir, const Listing& l,
                               const std::string& host_name) {
  // The rest in host order, named afresh; host_order gives each one's
  // place among the new names.
  std::vector<const HostEntry*> rest;
  rest.reserve(l.by_host.size());
  for (size_t i : l.by_host) {
    if (l.by_short[i].host != host_name) rest.push_back(&l.by_short[i]);
  }
  std::vector<HostEntry> entries;
  entries.reserve(rest.size());
  for (const HostEntry* e : rest) entries.push_back(*e);
  std::vector<size_t> host_order;
  std::vector<HostEntry> now = AssignShortNames(std::move(entries), &host_order);
  for (size_t k = 0; k < rest.size(); ++k) {
    if (now[host_order[k]].short_name != rest[k]->short_name) {
      former_[dir][rest[k]->short_name] = *rest[k];
    }
  }
}

void DirCache::Removed(const std::string& dir, const std::string& host_name) {
  NamesMayMove();
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& l = it->second;
  if (l.stale) return;
  Merge(l);
  auto at = std::lower_bound(
      l.by_host.begin(), l.by_host.end(), host_name,
      [&l](size_t i, const std::string& n) { return NameLess(l.by_short[i].host, n); });
  struct stat st;
  std::string plain = PlainShortName(host_name);
  bool keep = at != l.by_host.end() && l.by_short[*at].host == host_name && !plain.empty() &&
              l.by_short[*at].short_name == plain && plain.find('~') == std::string::npos &&
              stat(dir.c_str(), &st) == 0 && st.st_dev == l.dev && st.st_ino == l.ino;
  // The entry gave up a plain name: a case twin, which shows a mangled
  // name while the plain one is taken, would show it after a read. A name
  // with a '~' may be one that a mangled name had to step around.
  for (size_t i = 0; keep && i < l.by_short.size(); ++i) {
    const HostEntry& e = l.by_short[i];
    if (e.short_name.find('~') != std::string::npos && e.host != host_name &&
        PlainShortName(e.host) == plain) {
      keep = false;
    }
  }
  if (!keep) {
    KeepFormerNames(dir, l, host_name);
    l.stale = true;
    return;
  }
  const size_t gone = *at;
  l.by_host.erase(at);
  for (size_t& i : l.by_host) {
    if (i > gone) --i;
  }
  l.by_short.erase(l.by_short.begin() + static_cast<std::ptrdiff_t>(gone));
  TakeOwnChange(l, st);
}

void DirCache::Unlisted(const std::string& dir) {
  ++changes_;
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

std::string DirCache::NameIfAdded(const Listing& l, const std::string& host_name) {
  // The listing is what AssignShortNames gives for the directory; this
  // replays its steps for one more entry. Plain names go first, in host
  // order; then each other entry, in host order, takes the first of its
  // mangled names that no entry before it holds.
  auto holder = [&l](std::string_view short_name) {
    const HostEntry* e = FindIn(l.by_short, short_name);
    return e ? e : FindIn(l.added, short_name);
  };
  auto holds_plain = [](const HostEntry& e) { return PlainShortName(e.host) == e.short_name; };
  std::string plain = PlainShortName(host_name);
  if (!plain.empty()) {
    const HostEntry* e = holder(plain);
    if (!e) return plain;  // nobody shows it, so no twin waits for it
    // It keeps its name only as the plain name of an entry before this one.
    if (!holds_plain(*e) || !NameLess(e->host, host_name)) return {};
  }
  const MangleForm form = FormOf(host_name, kFewestDigits);
  for (uint32_t salt = 0; salt < kMaxSalts; ++salt) {
    std::string name = Mangle(form, host_name, salt, kFewestDigits);
    const HostEntry* e = holder(name);
    if (!e) return name;
    // Taken before this entry's turn: by a plain name, or by a mangled
    // one that comes first in host order. Otherwise it would take that.
    if (!holds_plain(*e) && !NameLess(e->host, host_name)) return {};
  }
  return {};
}

std::string DirCache::NameIfAdded(const std::string& dir, const std::string& host_name) {
  Listing& l = Fresh(dir);
  if (l.stale || FindHost(dir, host_name)) return {};
  return NameIfAdded(l, host_name);
}

void DirCache::Added(const std::string& dir, const std::string& host_name, bool is_dir) {
  ++changes_;
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;  // read when it is first needed
  Listing& l = it->second;
  if (l.stale) return;
  struct stat st;
  std::string short_name = NameIfAdded(l, host_name);
  if (stat(dir.c_str(), &st) != 0 || st.st_dev != l.dev || st.st_ino != l.ino ||
      short_name.empty()) {
    NamesMayMove();
    l.stale = true;
    return;
  }
  // The name it shows takes no name from another entry: a read now would
  // give the same listing.
  HostEntry e{host_name, short_name, is_dir};
  auto at = std::lower_bound(
      l.added.begin(), l.added.end(), short_name,
      [](const HostEntry& x, const std::string& n) { return NameLess(x.short_name, n); });
  l.added.insert(at, std::move(e));
  TakeOwnChange(l, st);
  if (l.added.size() > kMaxAdded) Merge(l);
}

}  // namespace pixo
