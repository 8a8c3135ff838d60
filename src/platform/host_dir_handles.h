/// Descriptors of the host directories pixo works in, each opened once
/// from its drive's root without following a link and kept: the opens and
/// stats of the files in them are made relative to those, so that the
/// kernel does not walk the whole path for every file, and what pixo does
/// there lands in the directory it examined, not where a link put in its
/// way since leads.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <list>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/host_drives.h"

namespace pixo {

class HeldCloses;

/// What a stat that did not follow a link learned of an entry.
enum class LinkState : unsigned char {
  kUnknown,  // the stat followed the link, if there was one
  kNone,     // the entry itself is no symbolic link
  kLink,     // a symbolic link, and the stat is of what it leads to
};

class DirHandles {
 public:
  /// capacity 0: as many as the process's limit of open files leaves room
  /// for (KeptHandlesFor).
  explicit DirHandles(const DriveMap& drives, size_t capacity = 0);
  ~DirHandles();
  DirHandles(const DirHandles&) = delete;
  DirHandles& operator=(const DirHandles&) = delete;

  /// A new descriptor of host_dir, opened from the root of the drive that
  /// holds it one component at a time, never through a symbolic link. -1
  /// with errno (ELOOP or ENOTDIR for a link or a file in the way, ENOENT
  /// outside every drive).
  int OpenNoFollow(const std::string& host_dir) const;

  /// The kept descriptor of host_dir, opened as OpenNoFollow does the
  /// first time it is asked for: the table's own, good until the next call
  /// of the table (which may close it to make room). For reads: a
  /// directory removed since it was opened is not looked for.
  int Borrow(const std::string& host_dir);
  /// The same, for a write: a kept directory that no longer stands (its
  /// link count is 0) is opened afresh, so that nothing is made where no
  /// name leads.
  int BorrowStanding(const std::string& host_dir);
  /// The same, for reading the directory's entries: *st is the
  /// descriptor's fstat (the one that told it still stands, or the one
  /// made after it was opened), and the descriptor stands at the start of
  /// the directory. *kept_before: it was kept before this call (it may
  /// since have been renamed away from the path; one opened now is what
  /// the path leads to). -1 with errno as OpenNoFollow gives it.
  int BorrowForListing(const std::string& host_dir, struct stat* st, bool* kept_before);
  /// The kept descriptor of host_dir where it is the directory st shows
  /// (the same device and inode), as Borrow gives it; -1 where it is
  /// another or cannot be had. A descriptor whose identity is known costs
  /// no call; the fstat that tells it of one opened now serves the next
  /// BorrowForListing, so that a directory whose attribute record and
  /// listing are read is looked at once.
  int BorrowIfSame(const std::string& host_dir, const struct stat& st);
  /// The kept descriptor of host_dir as Borrow gives it, held for a file
  /// being created in it past the next calls of the table: the table may
  /// let go of the directory meanwhile, but the descriptor stays open
  /// until Unpin, so that the file's name lands where it was examined.
  /// No call is made for it where the directory is kept: a removed
  /// directory takes no new file, and the holder asks whether it still
  /// stands only where making one failed.
  int Pin(const std::string& host_dir);
  /// Gives back a descriptor that Pin gave.
  void Unpin(int fd);

  /// Whether the kept descriptor fd of host_dir is still the directory
  /// its path leads to (it stands, and it is not another one renamed
  /// there); otherwise it is closed, and the next question opens host_dir
  /// afresh. Two stats: for a question that found nothing through fd.
  bool StillAt(const std::string& host_dir, int fd);
  /// Closes the kept descriptor of host_dir, where there is one: the next
  /// question opens it afresh.
  void Drop(const std::string& host_dir);
  /// Closes every kept descriptor: after pixo removed directories, or a
  /// program or another run may have changed any.
  void ForgetAll();

  /// Descriptors held to be closed in batches (host_held_closes.h) are
  /// closed before the table opens a directory: a kept descriptor then
  /// takes the lowest free number below them, not one among them, so that
  /// the numbers the next files take stay in one range.
  void CloseHeldBeforeOpening(HeldCloses* held) { held_ = held; }

  size_t Capacity() const { return capacity_; }
  size_t KeptCount() const { return by_dir_.size(); }

 private:
  struct Entry {
    std::string dir;
    int fd;
    bool listed = false;  // its entries were read: it no longer stands at the start
    // An fstat of it that no listing has used yet (BorrowIfSame).
    bool have_stat = false;
    struct stat st {};
    // Its device and inode, once an fstat showed them: they never change.
    bool have_identity = false;
    dev_t dev = 0;
    ino_t ino = 0;
  };
  // BorrowStanding, with the descriptor's stat in *st: the one that told
  // it still stands, or one made after it was opened. *kept_before: it was
  // kept before this call.
  int BorrowWithStat(const std::string& host_dir, struct stat* st, bool* kept_before);
  // Most recently used first; the last goes when the table is full.
  std::list<Entry> order_;
  // Descriptors that Pin holds out, each with its count of holders, and
  // those of them the table let go of: Unpin closes these.
  std::unordered_map<int, int> pinned_;
  std::unordered_set<int> let_go_;
  std::unordered_map<std::string, std::list<Entry>::iterator> by_dir_;
  const DriveMap& drives_;
  size_t capacity_;
  HeldCloses* held_ = nullptr;

  void Close(std::list<Entry>::iterator it);
  // Opens host_dir as OpenNoFollow does, from the kept descriptor of its
  // parent where it lies below its drive's root.
  int OpenFromParent(const std::string& host_dir);
};

/// How many directory descriptors a run keeps at most under a limit of
/// open files of limit: well below it, with room for the files a run holds
/// open and for the descriptors of the threads that read ahead.
size_t KeptHandlesFor(unsigned long long limit);

/// The stat of the entry leaf of host_dir, made relative to the kept
/// descriptor of host_dir and without following a link, so that it says
/// at once whether a link stands there: *st is then what the link leads to
/// (a second stat, for links only). Where the directory cannot be opened
/// so (a link on its way from the drive's root), by the path. False, with
/// errno, when there is nothing to look at. Where nothing is found and
/// recheck is set, a directory that took the kept one's path since (it
/// was removed or renamed) is asked too (DirHandles::StillAt); a caller
/// that reads the directory's listing next need not.
bool StatInDir(DirHandles& handles, const std::string& host_dir, const char* leaf, struct stat* st,
               LinkState* link, bool recheck = true);

/// The last component of a host path, in place.
inline const char* HostLeafOf(const std::string& host_path) {
  return host_path.c_str() + host_path.rfind('/') + 1;
}

}  // namespace pixo
