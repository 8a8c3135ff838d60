#include "platform/host_resolve.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/host_names.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// Adds the components of p, split at single-byte backslashes (a 0x5C that
// is the second byte of a double-byte character belongs to it), with "."
// dropped and ".." taking the last one back. The views point into p.
void AddComponents(std::vector<std::string_view>& comps, std::string_view p) {
  auto add = [&comps](std::string_view c) {
    if (c.empty() || c == ".") return;
    if (c == "..") {
      if (!comps.empty()) comps.pop_back();
      return;
    }
    comps.push_back(c);
  };
  ForEachSjisPart(p, "\\", add);
}

}  // namespace

const ResolvedPath& NotFoundAnswer() {
  static const ResolvedPath not_found = [] {
    ResolvedPath r;
    r.error = kDosPathNotFound;
    return r;
  }();
  return not_found;
}

bool StatResolved(const ResolvedPath& r, struct stat* st) {
  if (r.have_stat) {
    *st = r.st;
    return true;
  }
  return stat(r.host_path.c_str(), st) == 0;
}

namespace {
// Directories numbered at most; beyond that the memory starts afresh.
constexpr size_t kMaxKnownDirs = size_t{1} << 15;
// Directory texts whose resolution is kept at most.
constexpr size_t kMaxKnownDirTexts = 1024;

int64_t ToNs(const timespec& t) {
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

timespec FromNs(int64_t ns) {
  timespec t{};
  t.tv_sec = static_cast<time_t>(ns / 1000000000);
  t.tv_nsec = static_cast<long>(ns % 1000000000);
  if (t.tv_nsec < 0) {
    t.tv_nsec += 1000000000;
    --t.tv_sec;
  }
  return t;
}
}  // namespace

bool HostFs::KeyOf(const std::string& host_path, bool make_dir, KnownStatKey* key) {
  // Questions come in runs about a directory or two: their numbers are
  // kept, and a path in one of them is told by its start and the one
  // slash after it, without a search of the path for its last slash.
  // Directories of the same parent differ most often at their ends.
  for (RecentDir& r : recent_dirs_) {
    const size_t n = r.dir.size();
    if (r.known && n > 0 && host_path.size() > n && host_path[n] == '/' &&
        host_path[n - 1] == r.dir[n - 1] && host_path.compare(0, n, r.dir) == 0 &&
        host_path.find('/', n + 1) == std::string::npos) {
      r.used = ++recent_uses_;
      *key = KnownStatKey::Of(r.number, std::string_view(host_path).substr(n + 1));
      return true;
    }
  }
  const size_t slash = host_path.rfind('/');
  const std::string_view dir = slash == std::string::npos
                                   ? std::string_view()
                                   : std::string_view(host_path).substr(0, slash);
  const RecentDir* recent = nullptr;
  for (const RecentDir& r : recent_dirs_) {
    if (r.known && r.dir == dir) recent = &r;
  }
  if (!recent) {
    dir_scratch_.assign(dir);
    auto it = known_dirs_.find(dir_scratch_);
    if (it == known_dirs_.end()) {
      if (!make_dir) return false;
      it = known_dirs_.emplace(dir_scratch_, static_cast<uint32_t>(known_dirs_.size())).first;
    }
    // The one used longest ago makes room: the source's and the
    // destination's directories stay while author directories come and go.
    RecentDir* slot = &recent_dirs_[0];
    for (RecentDir& r : recent_dirs_) {
      if (r.used < slot->used) slot = &r;
    }
    slot->used = ++recent_uses_;
    slot->dir.assign(dir);
    slot->number = it->second;
    slot->known = true;
    recent = slot;
  }
  *key = KnownStatKey::Of(recent->number, std::string_view(host_path).substr(
                                              slash == std::string::npos ? 0 : slash + 1));
  return true;
}

void HostFs::Unlearn(const std::string& host_path) {
  KnownStatKey key;
  if (!KeyOf(host_path, false, &key)) return;
  known_.Erase(key);
  known_older_.Erase(key);
}

void HostFs::Keep(const KnownStatKey& key, const KnownEntry& entry) {
  if (known_.size() >= kMaxKnownStats) {
    known_older_.swap(known_);
    known_.Clear();
  }
  known_older_.Erase(key);
  known_.Put(key, entry);
}

bool HostFs::KnownStat(const std::string& host_path, struct stat* st, LinkState* link) {
  KnownStatKey key;
  if (!KeyOf(host_path, false, &key)) return false;
  KnownEntry k;
  if (const KnownEntry* newer = known_.Find(key)) {
    k = *newer;
  } else if (const KnownEntry* older = known_older_.Find(key)) {
    k = *older;
    Keep(key, k);  // asked for again: kept on
  } else {
    return false;
  }
  *st = {};
  st->st_dev = k.dev;
  st->st_ino = k.ino;
  st->st_size = k.size;
  st->st_mtim = FromNs(k.mtime_ns);
  st->st_ctim = FromNs(k.ctime_ns);
  st->st_atim = st->st_mtim;  // never asked for
  st->st_mode = k.mode;
  st->st_uid = k.uid;
  st->st_gid = k.gid;
  st->st_nlink = 1;
  if (link) *link = k.link;
  return true;
}

void HostFs::Learn(const std::string& host_path, const struct stat& st, LinkState link) {
  if (known_dirs_.size() >= kMaxKnownDirs) {
    // Numbers of directories without end: everything starts afresh.
    known_.Clear();
    known_older_.Clear();
    known_dirs_.clear();
    for (RecentDir& r : recent_dirs_) r = RecentDir();
  }
  KnownStatKey key;
  KeyOf(host_path, true, &key);
  Keep(key, {st.st_dev, st.st_ino, st.st_size, ToNs(st.st_mtim), ToNs(st.st_ctim), st.st_mode,
             st.st_uid, st.st_gid, link});
}

bool HostFs::StatOf(const ResolvedPath& r, struct stat* st, LinkState* link) {
  LinkState seen = r.link;
  if (r.have_stat) {
    *st = r.st;
  } else if (KnownStat(r.host_path, st, &seen)) {
    if (link) *link = seen;
    return true;
  } else if (r.is_root ? stat(r.host_path.c_str(), st) != 0
                       : !StatInDir(handles, r.host_dir, HostLeafOf(r.host_path), st, &seen)) {
    return false;
  }
  Learn(r.host_path, *st, seen);
  if (link) *link = seen;
  return true;
}

std::string JoinHost(const std::string& dir, std::string_view name) {
  std::string out = dir;
  if (out.empty() || out.back() != '/') out += '/';
  out += name;
  return out;
}

bool HostFs::Lookup(const std::string& host_dir, std::string_view name, HostEntry* entry,
                    struct stat* found_stat, bool* have_stat, LinkState* found_link,
                    DirCache::Place* place) {
  if (have_stat) *have_stat = false;
  Text<12> key = DosUpperName(name);
  // A directory that has a listing answers from it: most often without a
  // stat, since a directory found unchanged is not looked at again for a
  // moment. A listing that is no longer good is read again at once; left
  // alone, it would cost a stat at every lookup.
  bool listed;
  if (std::optional<HostEntryRef> e =
          cache.FindShortIfListed(host_dir, key.View(), &listed, place)) {
    *entry = e->Copy();
    return true;
  }
  if (listed) return false;
  // Otherwise: the upper-case form sorts first of all its case variants,
  // so when it exists it is the entry that keeps the plain short name: one stat, no
  // directory read.
  std::string host;
  if (SjisToHostName(key.View(), &host)) {
    struct stat st;
    LinkState link = LinkState::kUnknown;
    std::string back;
    const std::string path = JoinHost(host_dir, host);
    // Where nothing is there, the listing read next is the answer: it
    // finds what a directory made anew under the path holds.
    if ((KnownStat(path, &st, &link) ||
         StatInDir(handles, host_dir, host.c_str(), &st, &link, false)) &&
        (S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) && HostNameToSjis(host, &back) &&
        back == key.View()) {
      entry->host = host;
      entry->short_name = std::string(key.View());
      entry->is_dir = S_ISDIR(st.st_mode);
      if (have_stat) {
        *found_stat = st;
        *have_stat = true;
        if (found_link) *found_link = link;
      }
      return true;
    }
  }
  std::optional<HostEntryRef> e = cache.FindShort(host_dir, key.View());
  if (!e) return false;
  *entry = e->Copy();
  return true;
}

bool HostFs::WalkDirs(const std::vector<std::string_view>& comps, size_t count, std::string* host,
                      std::string* dos) {
  for (size_t i = 0; i < count; ++i) {
    Text<12> normal;
    HostEntry e;
    if (!NormalizeDosName(comps[i], &normal) || !Lookup(*host, normal.View(), &e) || !e.is_dir) {
      return false;
    }
    if (host->back() != '/') *host += '/';
    *host += e.host;
    *dos += '\\';
    *dos += e.short_name;
  }
  return true;
}

HostFs::KnownDir* HostFs::DirOf(char drive, bool relative, std::string_view dir_part) {
  const HostDrive& d = drives.At(drive);
  // The key: the drive, the current directory a relative path starts
  // from (its length first, so that no two keys run together), the text.
  dir_key_.assign(1, drive);
  if (relative) {
    const size_t n = d.current.size();
    dir_key_ += static_cast<char>(n & 0xFF);
    dir_key_ += static_cast<char>(n >> 8);
    dir_key_ += d.current;
  } else {
    dir_key_ += '\\';
  }
  dir_key_ += dir_part;
  // Most often the directory of the last question, asked again.
  if (last_known_dir_ && last_known_dir_->generation == cache.Generation() &&
      dir_key_ == last_dir_key_) {
    return last_known_dir_;
  }
  auto it = known_dirs_by_text_.find(dir_key_);
  if (it == known_dirs_by_text_.end() || it->second.generation != cache.Generation()) {
    std::vector<std::string_view> comps;
    comps.reserve(16);
    if (relative) AddComponents(comps, d.current);
    AddComponents(comps, dir_part);
    std::string host = d.root;
    std::string dos = std::string(1, drive) + ":";
    if (!WalkDirs(comps, comps.size(), &host, &dos)) return nullptr;
    if (known_dirs_by_text_.size() >= kMaxKnownDirTexts) {
      known_dirs_by_text_.clear();
      last_known_dir_ = nullptr;
    }
    it = known_dirs_by_text_.insert_or_assign(dir_key_, KnownDir{cache.Generation(), host, dos, {}})
             .first;
  }
  last_dir_key_ = dir_key_;
  last_known_dir_ = &it->second;
  return last_known_dir_;
}

namespace {
// The last eight bytes of a path (fewer for a shorter one) and its length,
// in one word: the files of a directory differ in their names' ends, and
// this tells them apart without a look at the text kept elsewhere.
uint64_t TailOf(std::string_view path) {
  uint64_t word = 0;
  const size_t n = path.size() < 8 ? path.size() : 8;
  std::memcpy(&word, path.data() + path.size() - n, n);
  return word ^ (static_cast<uint64_t>(path.size()) * 0x9E3779B97F4A7C15ull);
}

// The bit of a path's tail among HostFs::kDirAnswerTails (4096): the
// top bits of its product with an odd constant, which every byte moves.
size_t DirAnswerBit(uint64_t tail) {
  return static_cast<size_t>((tail * 0x9E3779B97F4A7C15ull) >> 52);
}

// path becomes dir joined with name, in the room it has.
void AssignJoined(std::string* path, const std::string& dir, std::string_view name) {
  path->assign(dir);
  if (path->empty() || path->back() != '/') *path += '/';
  *path += name;
}

// An answer as a new ResolvedPath holds it, its strings keeping their room.
void ClearAnswer(ResolvedPath* r) {
  r->error = 0;
  r->drive = 0;
  r->host_dir.clear();
  r->host_path.clear();
  r->dos_path.clear();
  r->name.clear();
  r->exists = false;
  r->is_dir = false;
  r->is_root = false;
  r->have_stat = false;
  r->st = {};
  r->link = LinkState::kUnknown;
}
}  // namespace

void HostFs::ResolveLast(const std::string& host, std::string_view comp, ResolvedPath* r,
                         DirCache::Place* place) {
  Text<12> normal;
  if (!NormalizeDosName(comp, &normal)) {
    r->error = kDosPathNotFound;
    return;
  }
  HostEntry e;
  const bool found = Lookup(host, normal.View(), &e, &r->st, &r->have_stat, &r->link, place);
  r->host_dir.assign(host);
  r->name.assign(normal.View());
  r->dos_path += '\\';
  if (found) {
    r->exists = true;
    r->is_dir = e.is_dir;
    AssignJoined(&r->host_path, host, e.host);
    r->dos_path += e.short_name;
    return;
  }
  std::string host_name;
  if (!SjisToHostName(normal.View(), &host_name)) {
    r->error = kDosPathNotFound;
    return;
  }
  AssignJoined(&r->host_path, host, host_name);
  r->dos_path += DosUpperName(normal.View()).View();
}

const ResolvedPath& HostFs::Resolve(std::string_view dos_path) {
  // Only a path with its drive and root ("C:\\..."): a relative one
  // depends on the current directory as well.
  const bool absolute = dos_path.size() > 3 && dos_path[1] == ':' && dos_path[2] == '\\';
  if (!absolute) {
    ResolveAfresh(dos_path, &answer_);
    return answer_;
  }
  const uint64_t epoch = cache.Epoch();
  const uint64_t tail = TailOf(dos_path);
  for (const KnownPath& k : known_paths_) {
    if (k.tail == tail && k.epoch == epoch && k.dos == dos_path) return k.resolved;
  }
  // Most paths asked are files': the tails of the directories kept tell
  // them apart without a hash of the path.
  if (dir_answer_tails_[DirAnswerBit(tail)]) {
    dir_answer_key_.assign(dos_path);
    if (auto known = known_dir_answers_.find(dir_answer_key_);
        known != known_dir_answers_.end() && known->second.generation == cache.Generation()) {
      return known->second.resolved;
    }
  }
  // Worked out in the place of the oldest answer kept, in the room its
  // strings have: it is kept there in turn where it may be.
  KnownPath& k = known_paths_[next_known_path_];
  k.dos.clear();  // answers nothing until it is known to be kept
  k.tail = 0;
  ResolveAfresh(dos_path, &k.resolved);
  // What a stat of the entry showed is asked for again each time, unless
  // it is known (KnownStat); a failure may be the host's of the moment.
  const ResolvedPath& r = k.resolved;
  if (r.error == kDosOk && !r.have_stat && !r.is_root && cache.Epoch() == epoch) {
    next_known_path_ = (next_known_path_ + 1) % kKnownPaths;
    k.epoch = epoch;
    k.dos.assign(dos_path);
    k.tail = tail;
    if (r.exists && r.is_dir) {
      if (known_dir_answers_.size() >= kMaxKnownDirTexts) {
        known_dir_answers_.clear();
        dir_answer_tails_.reset();
      }
      dir_answer_key_.assign(dos_path);
      dir_answer_tails_.set(DirAnswerBit(tail));
      KnownDirAnswer& d = known_dir_answers_[dir_answer_key_];
      d.generation = cache.Generation();
      d.resolved = r;
    }
  }
  return r;
}

void HostFs::ResolveAfresh(std::string_view dos_path, ResolvedPath* out) {
  ClearAnswer(out);
  ResolvedPath& r = *out;
  // A '/' separates as a '\\' does; most paths hold none.
  std::string p;
  std::string_view rest = dos_path;
  if (dos_path.find('/') != std::string_view::npos) {
    p = dos_path;
    for (SjisChar c : SjisChars(p)) {
      if (c.Is('/')) p[c.pos] = '\\';
    }
    rest = p;
  }
  char drive = drives.current_drive;
  if (StartsWithDrive(rest)) {
    if (!IsAsciiLetter(rest[0])) {
      r.error = kDosPathNotFound;
      return;
    }
    drive = AsciiUpper(rest[0]);
    rest.remove_prefix(2);
  }
  r.drive = drive;
  if (!drives.Mapped(drive)) {
    r.error = kDosPathNotFound;
    return;
  }
  const bool relative = rest.empty() || rest[0] != '\\';
  // Most paths end in a name of their own: their directories are taken
  // from what the same text led to before.
  const size_t split = SjisFindLast(rest, '\\');
  const std::string_view leaf = split == std::string_view::npos ? rest : rest.substr(split + 1);
  if (!leaf.empty() && leaf != "." && leaf != "..") {
    KnownDir* dir = DirOf(drive, relative, rest.substr(0, rest.size() - leaf.size()));
    if (!dir) {
      r.error = kDosPathNotFound;
      return;
    }
    r.dos_path.assign(dir->dos);
    ResolveLast(dir->host, leaf, &r, &dir->listing);
    return;
  }

  const HostDrive& d = drives.At(drive);
  std::vector<std::string_view> comps;
  comps.reserve(16);
  if (relative) AddComponents(comps, d.current);
  AddComponents(comps, rest);

  std::string host = d.root;
  r.dos_path.assign(1, drive);
  r.dos_path += ':';
  if (comps.empty()) {
    r.is_root = true;
    r.host_dir = host;
    r.host_path = host;
    r.dos_path += "\\";
    struct stat st;
    r.exists = stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    r.is_dir = r.exists;
    if (!r.exists) r.error = kDosPathNotFound;
    return;
  }
  if (!WalkDirs(comps, comps.size() - 1, &host, &r.dos_path)) {
    r.error = kDosPathNotFound;
    return;
  }
  ResolveLast(host, comps.back(), &r);
}

bool HostFs::StartIn(std::string_view host_dir) {
  std::string dos;
  if (!HostToDos(host_dir, &dos)) return false;
  drives.current_drive = dos[0];
  drives.At(dos[0]).current = dos.size() > 3 ? dos.substr(3) : "";
  return true;
}

bool HostFs::HostToDos(std::string_view host_path, std::string* dos, bool allow_missing) {
  std::string rest;
  char drive = drives.DriveOf(host_path, &rest);
  if (!drive) return false;
  // Walk from the root as given in the map; host_path may have used the
  // real root instead.
  std::string dir = drives.At(drive).root;
  std::string out = std::string(1, drive) + ":";
  bool missing = false;
  size_t start = 0;
  while (start < rest.size()) {
    size_t end = rest.find('/', start);
    if (end == std::string::npos) end = rest.size();
    std::string comp = rest.substr(start, end - start);
    start = end + 1;
    if (comp.empty() || comp == ".") continue;
    std::optional<HostEntryRef> e;
    if (!missing) e = cache.FindHost(dir, comp);
    if (e) {
      out += '\\';
      out += e->short_name;
      dir = JoinHost(dir, e->host);
      continue;
    }
    std::string sjis;
    if (!allow_missing || !HostNameToSjis(comp, &sjis) || !IsValidDosName(sjis)) return false;
    // Something the DOS side cannot see (a FIFO, a dangling link) is not
    // missing: it has no DOS name at all.
    struct stat st;
    if (!missing && lstat(JoinHost(dir, comp).c_str(), &st) == 0) return false;
    missing = true;
    out += '\\';
    out += DosUpperName(sjis).View();
  }
  if (out.size() == 2) out += "\\";
  *dos = out;
  return true;
}

}  // namespace pixo
