/// DOS paths resolved to host paths and back, over the drive map and the
/// directory cache.
#pragma once

#include <sys/stat.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/host_dir_cache.h"
#include "platform/host_dir_handles.h"
#include "platform/host_drives.h"
#include "platform/host_known_stats.h"

namespace pixo {

struct ResolvedPath {
  int error = 0;  // 0, or 3: unmapped drive, missing directory, invalid name
  char drive = 0;
  std::string host_dir;   // the host directory that holds the last component
  std::string host_path;  // the entry's host path; for a missing entry, where it would be
  std::string dos_path;   // "C:\SHORT\NAMES" (the missing last component as given, upper case)
  std::string name;       // the last component as given, cut to 8.3 (letter case kept)
  bool exists = false;
  bool is_dir = false;
  bool is_root = false;
  // What the lookup of an existing last component saw of it, where it
  // looked at the entry itself: spares the callers a second stat.
  bool have_stat = false;
  LinkState link = LinkState::kUnknown;  // what that stat saw of a link there
  struct stat st {};
};

class HostFs {
 public:
  DriveMap drives;
  // Listings are trusted until the layer changes them, a program runs, or
  // a create or an open finds the host other than the listing said: no
  // clock decides.
  DirCache cache{SystemDirCacheClock(), DirCache::kUntilChanged, DirCache::kUntilChanged};
  // The directories the layer works in, kept open (host_dir_handles.h).
  DirHandles handles{drives};

  /// What a stat of an entry showed serves every later question about it
  /// until the layer changes the entry (Unlearn) or a program runs
  /// (UnlearnAll). False when nothing is known of host_path; *link (when
  /// given) is what the stat that was learned saw of a link there.
  bool KnownStat(const std::string& host_path, struct stat* st, LinkState* link = nullptr);
  void Learn(const std::string& host_path, const struct stat& st,
             LinkState link = LinkState::kUnknown);
  void Unlearn(const std::string& host_path);
  void UnlearnAll() {
    // A clear of a generation wipes nothing: it keeps its fixed room.
    known_.Clear();
    known_older_.Clear();
  }
  /// The stat of a resolved existing entry: what its lookup saw, what is
  /// known of it, or a stat now, which is then known. False (errno set)
  /// when it cannot be had. The stat now is made in the kept descriptor of
  /// the entry's directory and says whether a link stands there (*link,
  /// when given: kUnknown where what was known does not say).
  bool StatOf(const ResolvedPath& r, struct stat* st, LinkState* link = nullptr);

  /// Resolves a DOS path (Shift-JIS, relative to the current drive and
  /// directory when not absolute): every directory component must exist,
  /// the last one may be missing. A DOS call asks about a file's few paths
  /// several times: an absolute path answered from the listings alone is
  /// answered again from what it gave, as long as no listing has changed
  /// (DirCache::Epoch) or been read since. The answer is the layer's own:
  /// it stays good until the next call of Resolve (a caller that keeps it
  /// longer copies it), so that asking again costs no copy of its paths.
  const ResolvedPath& Resolve(std::string_view dos_path);

  /// The DOS path of an absolute host path ("C:\DIR\NAME", "C:\" for a
  /// root), in short names. Components that do not exist fail, unless
  /// allow_missing: then those whose Shift-JIS form is a valid 8.3 name are
  /// taken upper-cased. False when no drive holds the path.
  bool HostToDos(std::string_view host_path, std::string* dos, bool allow_missing = false);

  /// Makes the drive that holds the host directory current, with the rest
  /// of the path as its current directory; false when no drive holds it.
  bool StartIn(std::string_view host_dir);

  /// The entry of host_dir that shows the short name of an 8.3 name;
  /// false when none. A listing of host_dir answers where there is one;
  /// otherwise one stat of the upper-case host name, then the listing.
  /// Where the lookup looked at the entry itself, *have_stat is set and
  /// found_stat holds what it saw (the caller need not look again).
  /// place: where the cache keeps the listing of host_dir, as noted by an
  /// earlier lookup there.
  bool Lookup(const std::string& host_dir, std::string_view name, HostEntry* entry,
              struct stat* found_stat = nullptr, bool* have_stat = nullptr,
              LinkState* found_link = nullptr, DirCache::Place* place = nullptr);

 private:
  // Fills *r, whose strings keep their room from earlier answers.
  void ResolveAfresh(std::string_view dos_path, ResolvedPath* r);
  // The last answers of Resolve that rest on the listings alone.
  struct KnownPath {
    bool valid = false;
    uint64_t epoch = 0;  // of the cache, when it was answered
    std::string dos;     // the path as asked
    uint64_t tail = 0;   // TailOf(dos): most paths kept differ from the one asked in it
    ResolvedPath resolved;
  };
  static constexpr size_t kKnownPaths = 8;
  KnownPath known_paths_[kKnownPaths];
  size_t next_known_path_ = 0;
  // The answer to a relative path, which is never kept.
  ResolvedPath answer_;
  // The answers for existing directories that rest on the listings
  // alone, by the path as asked: a run asks about each author directory
  // for each of its files, more of them than the last answers hold. An
  // entry joining a listing moves no directory, so they hold while no
  // listing was read again or lost an entry (DirCache::Generation).
  struct KnownDirAnswer {
    uint64_t generation = 0;
    ResolvedPath resolved;
  };
  std::unordered_map<std::string, KnownDirAnswer> known_dir_answers_;
  std::string dir_answer_key_;  // kept, so that a lookup seldom allocates
  // The tails (TailOf) of the paths known_dir_answers_ holds, folded: a
  // path whose bit is clear is none of them.
  static constexpr size_t kDirAnswerTails = 4096;  // DirAnswerBit's range
  std::bitset<kDirAnswerTails> dir_answer_tails_;

  // Follows the first count of comps from *host and *dos, which the
  // directories found are added to; false when one is not a directory.
  bool WalkDirs(const std::vector<std::string_view>& comps, size_t count, std::string* host,
                std::string* dos);
  // The host directory and the short DOS path ("C:\DIR") of the
  // directory part of a path, as given (dir_part: up to its last `\`).
  // While no listing has changed, the same text leads where it led
  // before: a run asks about the files of a few directories many times.
  struct KnownDir;
  // nullptr when a component is missing or no directory; what it gives
  // stays good until the next call.
  KnownDir* DirOf(char drive, bool relative, std::string_view dir_part);
  // The last component of a path, in host (whose listing is at *place,
  // where given): fills what *r says of it.
  void ResolveLast(const std::string& host, std::string_view comp, ResolvedPath* r,
                   DirCache::Place* place = nullptr);

  struct KnownDir {
    uint64_t generation;  // of the cache, when it was resolved
    std::string host;
    std::string dos;
    DirCache::Place listing;  // of host, once a lookup has found it
  };
  std::unordered_map<std::string, KnownDir> known_dirs_by_text_;
  std::string last_dir_key_;  // the key DirOf last answered, and its answer
  KnownDir* last_known_dir_ = nullptr;
  std::string dir_key_;  // kept, so that building a key seldom allocates

  // What the questions of the layer use of a stat, in a third of its room:
  // a listing of every entry of a large directory is learned at once.
  struct KnownEntry {
    dev_t dev;
    ino_t ino;
    off_t size;
    int64_t mtime_ns;
    int64_t ctime_ns;
    mode_t mode;
    uid_t uid;
    gid_t gid;
    LinkState link;
  };
  // The key of host_path, its leaf a view into it; false when its
  // directory has no number and make_dir is not set.
  bool KeyOf(const std::string& host_path, bool make_dir, KnownStatKey* key);
  std::unordered_map<std::string, uint32_t> known_dirs_;
  // The directories KeyOf was last asked about: the questions of a file
  // alternate between its source's, its target's and the one that holds
  // its author directory.
  struct RecentDir {
    std::string dir;
    uint32_t number = 0;
    bool known = false;
    uint64_t used = 0;  // when it was last asked about (recent_uses_)
  };
  static constexpr size_t kRecentDirs = 4;
  RecentDir recent_dirs_[kRecentDirs];
  uint64_t recent_uses_ = 0;
  std::string dir_scratch_;  // kept, so that a lookup by directory seldom allocates
  // Two generations of what was learned: when the newer one is full, the
  // older is dropped and the newer takes its place. What is asked for
  // again (an author directory, for each of its files) moves back into
  // the newer one, so that it is never lost; what a file needed once goes
  // in time. The cost of a file stays the same however many come before.
  // Entries whose stat is kept in each generation at most (about 640 KiB
  // of table): a file's own questions come within a few calls of one
  // another, and what is asked for again and again moves on into the
  // newer generation.
  static constexpr size_t kMaxKnownStats = size_t{1} << 12;
  KnownStatTable<KnownEntry> known_{kMaxKnownStats};
  KnownStatTable<KnownEntry> known_older_{kMaxKnownStats};
  void Keep(const KnownStatKey& key, const KnownEntry& entry);
};

/// The answer for a path that leads nowhere: error 3 and nothing else.
const ResolvedPath& NotFoundAnswer();

/// The stat of a resolved existing entry: what its lookup saw, or a stat
/// now. False (errno set) when it cannot be had.
bool StatResolved(const ResolvedPath& r, struct stat* st);

/// host_dir joined with a name.
std::string JoinHost(const std::string& dir, std::string_view name);

}  // namespace pixo
