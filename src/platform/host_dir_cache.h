/// The DOS view of host directories: each entry's short name, cached per
/// host directory.
///
/// A host directory that DOS looks into is read once into a listing
/// (host_dir_listing.h) searched by binary search, by short name and by
/// host name alike. The listing is reread
/// when the directory's modification time (or identity) changes, or when
/// the layer itself renames something in it. What the layer itself adds to
/// or removes from a directory is added to or taken from its listing
/// instead of making it stale, where no other entry's short name can
/// change by it, so that filing thousands of files into one directory, or
/// emptying one, does not read it again for each of them.
///
/// A change in the same clock tick as the last one leaves the time as it
/// was. A listing read within 50 ms of the directory's last change, or one
/// the layer has added to, may therefore lack an outside change made in
/// that tick (or, after an addition, before the directory's new time was
/// next looked at: an addition costs no stat): such a racy listing is
/// trusted for one second, or for eight
/// times as long as its last read took, and then read again. Reading it
/// again at every lookup instead would make filing into a directory that
/// keeps changing quadratic. The outside changes that matter most, those
/// of the programs the layer runs, are never missed: after a program has
/// run, every directory is looked at again and every racy listing is read
/// again (Forget). A directory found unchanged is not
/// looked at again for a millisecond: one DOS call resolves a path through
/// the same directories several times, and a program that files one file
/// makes a dozen calls, so this spares most stats; an outside change is
/// seen a millisecond later at most. A lookup
/// in a directory whose listing is still good costs one stat of the
/// directory; where there is none, plain names try one stat of the
/// upper-case host name first (see host_resolve.h), so a listing is only
/// read when a name is not found that way. Whatever the times of trust, a
/// search looks at its directory first (Verify): it never walks a listing
/// that the directory's own stat shows to be out of date.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/host_dir_listing.h"

namespace pixo {

class DirHandles;

/// The clocks the cache decides by. The host layer uses the system's;
/// tests give their own and move it on instead of waiting, so that what
/// they show does not depend on how fast the machine runs them.
class DirCacheClock {
 public:
  virtual ~DirCacheClock() = default;
  /// Monotonic nanoseconds: how long a listing is trusted, how long a read
  /// took.
  virtual int64_t MonotonicNs() = 0;
  /// Real time in nanoseconds since the epoch, which file times are
  /// compared with.
  virtual int64_t RealNs() = 0;
  /// The tick of the clock that file times are taken from.
  virtual int64_t FileTimeTickNs() = 0;
};

/// The system's clocks.
DirCacheClock& SystemDirCacheClock();

class DirCache {
  struct Listing;

 public:
  /// Where the cache keeps the listing of a directory, noted by a caller
  /// that asks about the directory again and again: the next question
  /// finds it without a search of the cache by its path. Good while the
  /// cache keeps that listing; the cache tells when it is not.
  class Place {
   public:
    Place() = default;

   private:
    friend class DirCache;
    Place(Listing* listing, uint64_t retirements) : listing(listing), retirements(retirements) {}
    Listing* listing = nullptr;
    uint64_t retirements = 0;
  };

  /// How long at least a racy listing is trusted before it is read again
  /// (tests choose their own).
  static constexpr int64_t kRacyTrustNs = int64_t{1000} * 1000 * 1000;
  /// How long a listing whose directory was found unchanged is taken as
  /// unchanged without looking again.
  static constexpr int64_t kVerifiedNs = 1000 * 1000;
  /// A listing read less than this after the directory's last change may
  /// miss a change in the same clock tick: it is racy.
  static constexpr int64_t kRacyNs = 50 * 1000 * 1000;
  /// As a time of trust: a listing is trusted until the layer marks it
  /// stale or a program runs (Forget).
  static constexpr int64_t kUntilChanged = INT64_MAX / 4;
  explicit DirCache(DirCacheClock& clock = SystemDirCacheClock(),
                    int64_t racy_trust_ns = kRacyTrustNs, int64_t verify_ns = kVerifiedNs)
      : clock_(clock), racy_trust_ns_(racy_trust_ns), verify_ns_(verify_ns) {}

  DirCacheClock& Clock() { return clock_; }

  /// Listings are read through the kept descriptors of handles
  /// (host_dir_handles.h), stamped with the descriptor's own fstat: the
  /// directory pixo works in, with no path walked, opened or stat'ed for
  /// it. A search's look at a directory (Verify) still stats its path, and
  /// a directory that another one took the path of is let go there, so
  /// that the next read lists the one the path leads to now. Without
  /// handles, or for a directory reached through a link, by the path.
  void UseDirHandles(DirHandles* handles) { handles_ = handles; }

  /// The entries of a host directory sorted by short name; empty when the
  /// directory cannot be read. Entries that are neither regular files nor
  /// directories (after following links) are left out, and so are files
  /// being created under their temporary names (host_target.h).
  const DirListing& Entries(const std::string& dir);
  /// The entry with this (upper-case) short name; none when there is
  /// none. What the cache gives stays good until it is next asked or told
  /// anything about dir. A short name once given out stays its entry's
  /// for the run: a listing read again keeps every entry that is still
  /// there under the name it showed (DirListing::Seal), whatever the
  /// layer or another program removed or added meanwhile, so the names
  /// the logic listed stay good while it files and deletes.
  std::optional<HostEntryRef> FindShort(const std::string& dir, std::string_view short_name);
  /// As FindShort where dir has a listing (read again where it is no
  /// longer good); otherwise *listed is false and nothing is read. place,
  /// where given, is where the listing of dir was found before, and is
  /// noted for the next question.
  std::optional<HostEntryRef> FindShortIfListed(const std::string& dir, std::string_view short_name,
                                                bool* listed, Place* place = nullptr);
  /// The entry with this host name; none when there is none.
  std::optional<HostEntryRef> FindHost(const std::string& dir, std::string_view host_name);
  /// Before a search walks the listing of dir: the directory is looked at
  /// now, whatever the times of trust, and a listing that it no longer
  /// shows (another program changed it) is read again at the next
  /// question; so is a racy one once it has been trusted for the
  /// constructor's time of trust or kRacyTrustNs, the shorter (eight
  /// times as long as its read took, where that is longer still).
  void Verify(const std::string& dir);
  /// Marks the listing of dir stale: the layer changed it.
  void Changed(const std::string& dir);
  /// A program the layer started at `since_ns` (real time, as the clock's
  /// RealNs gives it) may have changed any directory: every directory is
  /// looked at again, and every racy listing whose time is not clearly
  /// older than the program, which could hide a change of the tick of its
  /// time, is read again.
  void Forget(int64_t since_ns);
  /// The short name host_name would show if it were added to dir now,
  /// where adding it changes no other entry's short name; empty where it
  /// would (it would take a name another entry shows, or one a later entry
  /// would have to give up), where it is there already, or where dir
  /// cannot be read.
  std::string NameIfAdded(const std::string& dir, const std::string& host_name);
  /// The layer has just made host_name in dir (a new entry, not one it
  /// replaced): the entry joins a trusted listing under the short name a
  /// read would give it, where that changes no other entry's name. Where
  /// that cannot be told (no trusted listing, a name that moves another)
  /// the listing is marked stale, as Changed does. The directory is not
  /// looked at: its next look (a search's Verify) takes its new time as
  /// this change, where it is still the same directory.
  void Added(const std::string& dir, const std::string& host_name, bool is_dir);
  /// The layer has just removed host_name from dir: the entry leaves a
  /// trusted listing, and the others keep their names. Where a first read
  /// would now give them others (it held a name a case twin waits for, or
  /// one a mangled name stepped around), the listing is no longer as a
  /// first read gives it (DirListing::AsFirstRead).
  void Removed(const std::string& dir, const std::string& host_name);
  /// The layer has just made or removed an entry in dir that no listing
  /// shows (a file being created under its temporary name): a trusted
  /// listing stays as it is and takes on the directory's new time.
  void Unlisted(const std::string& dir);
  /// How often a directory was read (for tests and benchmarks).
  int Reads() const { return reads_; }
  /// Moves on whenever what a listing shows may have changed otherwise
  /// than by an entry joining it (a read, a removal, a mark of staleness,
  /// Forget): what was worked out from the listings before still holds
  /// while it stays the same.
  uint64_t Generation() const { return generation_; }
  /// Moves on whenever what any listing shows may have changed, an entry
  /// joining one too, or a directory was looked at again: what was
  /// answered from the listings before still holds while it stays the
  /// same.
  uint64_t Epoch() const { return epoch_; }

 private:
  struct Listing {
    timespec mtime{};
    dev_t dev = 0;
    ino_t ino = 0;
    bool stale = true;
    bool racy = false;         // read too soon after a change to trust its time
    int64_t read_cost_ns = 0;  // how long reading it took
    int64_t verified_ns = 0;   // when the directory was last found unchanged
    // A racy listing is trusted up to this moment (monotonic clock).
    int64_t trusted_until_ns = 0;
    int64_t racy_since_ns = 0;  // when it became racy (monotonic clock)
    // The layer changed the directory since its time was last taken: the
    // next look takes the new one.
    bool own_change_unseen = false;
    // Read through a descriptor kept from before, not yet shown to be the
    // directory the path leads to (ReplacedSinceRead).
    bool unconfirmed = false;
    // What the layer adds is kept apart until the whole listing is asked
    // for or the additions grow past an eighth of it: an addition costs no
    // move of a large listing.
    DirListing entries;
  };
  // The listing of dir, read again where it is no longer good; found:
  // what Find gives for dir.
  Listing& Fresh(const std::string& dir, Listing* found);
  // The listing kept of dir, good or not; nullptr when there is none.
  // Questions come in runs about one directory: the last one found is
  // kept, so that most cost no hash of the path.
  Listing* Find(const std::string& dir);
  // The same, from where *place says it was, which is noted.
  Listing* Find(const std::string& dir, Place* place);
  // The listing of dir, found (what Find gives), if it can be used as it
  // is; otherwise nullptr, with the directory's stat in *st where *stat_ok.
  // now_ns: the monotonic clock as the caller read it a moment before.
  Listing* Current(const std::string& dir, Listing* found, struct stat* st, bool* stat_ok,
                   int64_t now_ns);
  // Whether l may be used at all now: not stale, and a racy one within its
  // time of trust.
  static bool Usable(const Listing& l, int64_t now_ns);
  // Whether l, as read, holds what the directory st holds.
  static bool Shows(const Listing& l, const struct stat& st);
  // The layer's own change of the directory, now in l: l takes on the
  // directory's new time st and becomes racy.
  void TakeOwnChange(Listing& l, const struct stat& st);
  // The same where the directory's new time is not known yet: the next
  // look at it (Current, Verify) takes it.
  void TakeOwnChangeUnseen(Listing& l);
  // Whether l holds what the directory st holds, taking st's time as the
  // layer's own change where one is still unseen.
  static bool ShowsOrTakes(Listing& l, const struct stat& st);
  // The names a directory's entries showed so far in the run, and which
  // directory that was.
  struct Given {
    dev_t dev = 0;
    ino_t ino = 0;
    DirListing entries;
  };
  // What dir showed so far, taken from its listing l or from a retired
  // one, to read it again around.
  Given TakeGivenNames(const std::string& dir, Listing& l);
  // Drops every listing, keeping the names they gave out.
  void Retire();

  // When a listing that has just become racy stops being trusted.
  int64_t RacyTrustEnds(const Listing& l) const;

  // Reads the entries of the directory open on fd into l, from where the
  // descriptor stands (its start).
  static void ReadEntries(int fd, Listing& l);
  // A name missing from l, read through a descriptor kept from before,
  // may stand in a directory that took dir's path since (the kept one was
  // renamed away): asked once a read, as a stat through a kept handle
  // asks (DirHandles::StillAt). True when that is so: l is stale, and the
  // next read lists the directory the path leads to now.
  bool ReplacedSinceRead(const std::string& dir, Listing& l);
  // Where the directory dir's listing, whose identity is l's, no longer
  // is what the path leads to: its kept handle goes.
  void LetGoIfReplaced(const std::string& dir, const Listing& l, const struct stat* now);

  DirCacheClock& clock_;
  DirHandles* handles_ = nullptr;
  const int64_t racy_trust_ns_;
  const int64_t verify_ns_;
  std::unordered_map<std::string, Listing> listings_;
  // Per directory: what a listing dropped for room had given out.
  std::unordered_map<std::string, Given> retired_;
  std::string last_dir_;             // what Find was last asked for
  Listing* last_listing_ = nullptr;  // and found (the map's nodes stay put)
  int reads_ = 0;
  uint64_t retirements_ = 0;  // every Place noted before the last Retire is void
  uint64_t generation_ = 0;
  uint64_t epoch_ = 0;
  void NamesMayMove() {
    ++generation_;
    ++epoch_;
  }
};

}  // namespace pixo
