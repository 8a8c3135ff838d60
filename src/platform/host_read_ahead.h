/// Reading ahead: while the logic decides one file, worker threads open
/// the next files of the listing it walks and read their first bytes, so
/// that its open and its header read cost no call of its own; they ask the
/// free space it checks with each file too (AskFreeSpace).
///
/// The logic stays one thread and sees nothing of this: a file is handed
/// over only when the logic opens it, the files it never opens are closed
/// and forgotten, and every failure (a file gone, refused, unreadable) is
/// left to the logic's own open, which then says what one thread says.
///
/// What is handed is the file the worker examined: its descriptor, the
/// fstat of that descriptor and the bytes read from it, all of one file.
/// A file replaced under its name after a worker opened it is therefore
/// handed as the file that was there, never a mix of the two; an erase by
/// identity then finds the new one and keeps it (DeleteIfSame). Anything
/// pixo changes in the directory, another search, a program run, drops
/// what was read ahead there.
///
/// The descriptor of a file the logic has closed is kept until the next
/// file is opened, so that a copy of it, which opens it again, reads
/// through that descriptor.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace pixo {

class DirListing;

/// The free space of a drive's file system, asked by a worker just after
/// it examined a file; changes is the logic's count of changes it had
/// published before the worker asked (letter 0: not asked).
struct AheadFreeSpace {
  char letter = 0;
  uint64_t changes = 0;
  int64_t bytes = 0;
};

/// A file opened and read ahead: a regular file by the fstat of fd.
struct AheadFile {
  int fd = -1;
  struct stat st {};
  std::string head;    // the first bytes, as a read from offset 0 gave them
  bool whole = false;  // head holds the file to its end
  AheadFreeSpace free_space;
};

/// How many bytes a worker reads of each file: a header, and all of a
/// small picture, which its copy then takes without a call.
inline constexpr size_t kAheadHeadBytes = 8192;

/// Opens dir_fd/leaf by the rules of every source open (OpenSourceFile)
/// and reads its first bytes. False, with nothing left open, where the
/// open is refused or fails or the read fails: the logic's own open then
/// meets what one thread meets.
bool ExamineAhead(int dir_fd, const char* leaf, AheadFile* file);

/// How many files are read ahead: PIXO_READ_AHEAD when it is set (0 turns
/// reading ahead off; at most kMaxInFlight), otherwise chosen from the
/// number of processors (four on two, none on one). *problem says why a
/// value was not taken.
int FilesInFlightFromEnv(const char* value, unsigned processors, std::string* problem);
inline constexpr int kMaxInFlight = 64;

class ReadAhead {
 public:
  /// Reads up to in_flight files ahead; 0 reads none.
  explicit ReadAhead(int in_flight);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  bool On() const { return in_flight_ > 0; }

  /// A directory search starts: what was read ahead for the last one goes.
  /// For a wildcard search (pattern, as DOS matches it) of host directory
  /// dir, the files it lists are read ahead in its order, from the first
  /// one the logic opens on: nothing is opened before the logic opens a
  /// file of the listing itself.
  void NewSearch();
  void Follow(const std::string& dir, std::string_view pattern);

  /// The directory whose listing Refill wants now, or empty: the window of
  /// files in flight has room.
  std::string WantsListing() const;
  /// Queues the next files of the listing (short name order, as the search
  /// gives them) that the pattern matches, up to the window's size.
  void Refill(const DirListing& listing);

  /// The logic opens dir/leaf (short_name in the DOS view). True, with
  /// *file, where it was read ahead and is handed over; the files read
  /// ahead of it go. False where the logic opens it itself.
  bool Take(const std::string& dir, const std::string& leaf, std::string_view short_name,
            AheadFile* file);
  /// The logic closed dir/leaf, read from *file: the descriptor is kept
  /// for its next open, until another file is opened or the directory
  /// changes.
  void Keep(const std::string& dir, const std::string& leaf, AheadFile file);

  /// The logic asked the free space of drive letter, whose root is the
  /// host directory root: from now on a worker asks it too, just after it
  /// examined a file, and hands the answer with the file. Another letter
  /// or root, and DropAll, end that.
  void AskFreeSpace(char letter, const std::string& root);
  /// The logic's count of what it changed (anything that may change a
  /// disk's free space): an answer handed with a file carries the count
  /// published last before it was asked, so that the logic takes it only
  /// where it changed nothing since.
  void PublishChanges(uint64_t changes) { changes_.store(changes, std::memory_order_release); }
  /// Whether the logic took the answer handed with the file it opened. A
  /// run that changes something for every file (a first run, which copies)
  /// takes none: from a refusal until an answer is taken, only the first
  /// file of each refill is asked with, so that a worker's call is not
  /// spent for every file in vain.
  void FreeSpaceTaken(bool taken) { free_refused_ = !taken; }

  /// pixo changes something in dir: what was read ahead there goes.
  void Changed(const std::string& dir);
  /// Something anywhere may have changed (a program ran, a file was
  /// written through a handle): everything read ahead goes.
  void DropAll();
  /// pixo erases dir/leaf: what was read of it goes; the other files of
  /// dir stay as they were.
  void Erased(const std::string& dir, const std::string& leaf);
  /// Ends the workers; everything open is closed. Reading ahead is off
  /// from then on.
  void Stop();

 private:
  enum class State { kQueued, kRunning, kDone };
  struct Dir;
  struct Job {
    std::shared_ptr<Dir> dir;
    std::string leaf;
    std::string short_name;
    std::shared_ptr<Dir> free_root;  // asked after the file, where set
    char free_letter = 0;
    // Changed under mu_; the deciding thread waits for kDone without it.
    std::atomic<State> state = State::kQueued;
    bool abandoned = false;  // dropped while a worker had it
    bool ok = false;
    AheadFile file;
  };

  void Work();
  // The free space of root, asked for the file just examined.
  void AskFreeSpaceAfter(Dir& root, char letter, AheadFile* file) const;
  void StartWorkers();
  // Drops a job of the window, or every one, and the kept file (under
  // mu_): what is open is closed by a worker.
  void DropJobLocked(Job& job);
  void DropWindowLocked();
  // The window was dropped before the logic came to its files.
  void ShrinkWindowLocked();
  void DropKeptLocked();
  void CloseLater(int fd);  // under mu_

  // A lock held for a few hundred instructions at most: a thread that
  // meets it held spins rather than sleeps, so that handing a file over
  // and taking a job cost no system call.
  class SpinLock {
   public:
    void lock();
    void unlock() { held_.clear(std::memory_order_release); }

   private:
    std::atomic_flag held_ = ATOMIC_FLAG_INIT;
  };

  int in_flight_;
  // How many files the window holds now, up to in_flight_: what a drop
  // threw away unread shrinks it to one, and each file handed over from
  // it doubles it. A run whose every file starts a program (an archive)
  // then reads one file ahead, not a window, for each drop.
  int window_limit_;
  SpinLock mu_;
  std::condition_variable_any work_cv_;  // a job or a descriptor to close
  std::condition_variable_any done_cv_;  // a job done
  std::vector<std::thread> workers_;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> queued_ = 0;  // jobs in the window no worker has taken
  std::vector<int> to_close_;

  // The listing followed: its directory, pattern and the short name after
  // which the next files are queued (the logic thread's alone).
  std::shared_ptr<Dir> dir_;
  std::string pattern_;
  std::string queued_through_;
  bool listing_done_ = false;
  std::string last_taken_;
  std::deque<std::shared_ptr<Job>> window_;
  // The drive whose free space is asked with each file (the logic
  // thread's alone; a job holds its own reference).
  std::shared_ptr<Dir> free_root_;
  char free_letter_ = 0;
  bool free_refused_ = false;
  std::atomic<uint64_t> changes_ = 0;

  // The file the logic closed last.
  bool have_kept_ = false;
  std::string kept_dir_;
  std::string kept_leaf_;
  AheadFile kept_;
};

}  // namespace pixo
