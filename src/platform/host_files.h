/// Open files of the host layer: DOS handles over host descriptors, and
/// what DOS does at close (a date-time that was set is kept even when the
/// last writes came after it).
///
/// A file created while another is open for reading is a copy of that one
/// (the logic opens a copy's source first and keeps it open until the copy
/// is done): it takes the source's permission bits rather than the umask's,
/// and when the date-time set on it is the source's own DOS date-time, it
/// gets the source's modification time to the nanosecond, which the DOS
/// value cannot hold (odd seconds, fractions, years before 1980 or after
/// 2107).
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/host_handle_table.h"
#include "platform/host_held_closes.h"
#include "platform/host_open_source.h"
#include "platform/host_read_ahead.h"
#include "platform/host_target.h"

namespace pixo {

struct DosFileIdentity;
class DirHandles;

/// What DosFileIdentity::change holds for a stat: its change time.
inline int64_t ChangeStampOf(const struct stat& st) {
  return static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
}

/// What a new file takes over from the file it is copied from.
struct CopySource {
  std::string host_path;
  std::string short_name;  // its name in the DOS view of its directory
  struct stat st {};
};

class HostFiles {
 public:
  HostFiles();
  ~HostFiles();
  /// The kept directory descriptors that the put-off opens are made in
  /// (by path where none are given).
  void UseDirHandles(DirHandles* handles);
  /// A DOS handle for a host descriptor open for reading only; short_name
  /// is the file's name in the DOS view; known, when given, what a stat of
  /// the file has just shown, which then answers its size and time. With
  /// fd -1 (and known given) the file is opened at its first read, or
  /// served by the descriptor kept from its last handle (a copy's source
  /// after its header) where known shows the same file in the same state.
  int AddRead(int fd, const std::string& host_path, const std::string& short_name,
              const struct stat* known = nullptr);
  /// A DOS handle for a file read ahead (host_read_ahead.h): its reads
  /// take the bytes read already, then go on from there by position, so
  /// that the descriptor can serve another handle after it.
  int AddAhead(AheadFile file, const std::string& host_path, const std::string& short_name);
  /// Closes a handle that AddAhead gave and hands its descriptor, its stat
  /// and its first bytes back in *file, to be kept for the next open of
  /// the file. False, with the handle untouched, for any other handle, or
  /// one whose file pixo changed meanwhile: Close closes those.
  bool Release(int handle, AheadFile* file);
  /// Opens now every handle of host_path whose open was put off, so that
  /// they still read the file once its name is gone (a deletion); the
  /// descriptor kept of it goes, so that an erased file gives its room back.
  void OpenPutOff(const std::string& host_path);
  /// No open handle answers for its name any more, and the descriptor
  /// kept from the last file read is closed: the files of a tree are
  /// about to be removed, or a program may have changed any.
  void ForgetNames();
  /// A descriptor open for reading on the file host_path names, and its
  /// stat, where pixo has changed neither the file nor the name since it
  /// was opened: what a question about the name may be answered from.
  bool OpenFileOf(const std::string& host_path, int* fd, struct stat* st) const;
  /// Whether the handle writes to its file: it is open for writing, or a
  /// date-time was set through it, which its close may give the file.
  bool Writes(int handle) const;
  // Says that an attribute word was set through a name: a copy open at the
  // time keeps it at its close.
  void NoteAttrChange() { ++attr_changes_; }
  /// Moves on with every file created or emptied, every write, time and
  /// attribute word set (what may have changed a disk's free space), and
  /// every file opened for reading other than the one opened last: the
  /// start of the next file's work, whose header is read first.
  uint64_t Events() const { return other_files_opened_ + Changes(); }
  /// Moves on with every file created or emptied, every write, time and
  /// attribute word set.
  uint64_t Changes() const { return writes_ + attr_changes_; }
  /// The host path of an open handle; empty for none. Good until the
  /// handle closes.
  const std::string& PathOf(int handle) const;
  /// A DOS handle for a file just created, open for reading and writing;
  /// source is what it is copied from, or nullptr. Created files are
  /// removed if a fatal signal comes before they are closed.
  int AddCreated(int fd, const std::string& host_path, const CopySource* source);
  /// Makes a file being created for target (host_target.h): with no name
  /// where the file system can, otherwise under a temporary name, with the
  /// permission bits mode (less the umask). Close puts it under its final
  /// name. The handle, or -1 with errno set.
  int CreatePending(PendingTarget target, mode_t mode, const CopySource* source);
  /// The source of a copy created now: the newest file still open for
  /// reading. False when none is open or it cannot be looked at.
  bool FindCopySource(CopySource* source);
  /// Whether CopyInKernel can take on the copy from handle from to handle
  /// to where it stands: from is open and holds none of its bytes read
  /// already, to is open for writing, and the kernel did not refuse a copy
  /// between their directories before.
  bool KernelCopies(int from, int to) const;
  /// The bytes read ahead of handle's position that it holds in memory: 0
  /// for a file not read ahead, or read past them.
  size_t HeldAhead(int handle) const;
  /// Copies from's bytes from its position on to to's position in the
  /// kernel, as far as from's end or count bytes in all (kDosCopyToEnd:
  /// no limit); *copied is added what was copied. True when that end was
  /// reached as Read finds it; false when the kernel stopped before it
  /// (it refused, failed or gave nothing): the rest is for Read and Write,
  /// which meet what stopped it as they would have.
  bool CopyInKernel(int from, int to, int64_t count, int64_t* copied);
  int Read(int handle, void* buffer, uint16_t count, uint16_t* done);
  int Write(int handle, const void* buffer, uint16_t count, uint16_t* done);
  int Size(int handle, int32_t* size);
  int GetTime(int handle, uint32_t* date_time);
  int SetTime(int handle, uint32_t date_time);
  int SetAttr(int handle, uint16_t attr);
  int Sync(int handle);
  int Identify(int handle, DosFileIdentity* identity);
  /// Closes. A copy takes its source's permission bits here. A file being
  /// created takes its final name now, never over an entry: *placed (when
  /// given) is then its target, with the name it took as final_leaf; it
  /// stays empty when no name was given (another file, or a failure, which
  /// leaves nothing).
  int Close(int handle, PendingTarget* placed = nullptr);
  /// Closes the descriptors of read files that Close holds back to close
  /// in batches (host_held_closes.h), and the one kept for the next open:
  /// before anything that may need them gone.
  void CloseHeld() {
    DropKept(/*close_now=*/true);
    held_.CloseAll();
  }
  /// The same before host_path is created: the descriptor kept for the
  /// next open stays unless it is of that very file (a copy opens its
  /// source again after its target is made).
  void CloseHeldBeforeCreating(const std::string& host_path) {
    if (kept_.host_path == host_path) DropKept(/*close_now=*/true);
    held_.CloseAll();
  }
  /// After an open failed with err: where the process ran out of
  /// descriptors and some are held, they are closed, and true says that
  /// the open may be tried again.
  bool CloseHeldForRoom(int err);
  /// Whether a file is being created in the host directory dir.
  bool CreatingIn(const std::string& dir) const;
  /// The target of a file being created; nullptr for any other handle.
  const PendingTarget* PendingOf(int handle) const;
  /// Closes and removes a file being created; *dropped (when given) is its
  /// target. For any other file the same as Close.
  int Discard(int handle, PendingTarget* dropped = nullptr);
  /// Removes every file being created: the process ends before their
  /// Close.
  void DiscardPending();
  /// The host paths whose put-off open refused the entry since the last
  /// call, with why: for the layer to say so on standard error.
  std::vector<std::pair<std::string, SourceRefusal>> TakeRefusals();

 private:
  struct Open {
    int fd = -1;
    std::string host_path;
    std::string short_name;
    int created_slot = -1;
    bool time_set = false;
    // writes_ when the time was set: a write since, or a time set, through
    // any handle, moved the file's time on, and close sets it again.
    uint64_t writes_when_timed = 0;
    uint32_t date_time = 0;
    // A copy: its source's modification time and mode.
    bool copied = false;
    bool source_time = false;  // date_time is the source's own
    timespec source_mtime{};
    mode_t source_mode = 0;
    // The read-only bit set through the handle, which the copy's mode
    // keeps at close over its source's: -1 while none was set.
    int read_only_set = -1;
    // attr_changes_ when the handle last looked: a change since, through
    // another handle or a name, is the file's own from then on.
    uint64_t attr_changes_seen = 0;
    // A file open for reading only is looked at once: its size and time
    // are asked for several times while it is copied.
    bool read_only = false;
    // A file read ahead: its first bytes, whether they are all of it, and
    // where this handle reads (by position: the descriptor is shared out).
    bool ahead = false;
    std::string head;
    bool whole = false;
    off_t at = 0;
    bool have_stat = false;
    struct stat st {};
    // A plain read found the end of the file: the next ones give nothing.
    bool at_end = false;
    // Read by position, from the start, through a descriptor kept from an
    // earlier handle of the file, which has read from it already.
    bool by_position = false;
    // The name it was opened by was erased since, or may have been.
    bool name_gone = false;
    // The permission bits the file has, where the layer made it so and
    // has not changed them since.
    bool mode_known = false;
    mode_t mode_now = 0;
    bool pending = false;   // written under target.temp_leaf until Close
    bool attr_set = false;  // an attribute word was given through the handle
    bool synced = false;    // its data is on the disk: so goes its name
    PendingTarget target;
  };
  // A handle for a file just created; remembered, it is removed should a
  // fatal signal come before it is closed.
  int AddFile(int fd, const std::string& host_path, const CopySource* source, bool remembered);
  // Gives a file being created its name, before or after its descriptor
  // is closed as its road needs; code is what closing it gave so far.
  int PlaceAndClose(Open& f, int code, PendingTarget* placed);
  // Removes what a file being created left: its temporary name.
  static void DropPending(Open& f);
  // Opens a file whose open was put off until it is read; 0 or the DOS
  // error.
  int OpenNow(Open& f);
  // Reads a file read ahead: from its first bytes, then by position.
  static int ReadAheadFile(Open& f, char* buffer, uint16_t count, uint16_t* done);
  // The stat of an open file; 0 or the DOS error.
  int StatOf(Open& f, const struct stat** st);
  // The host time of what was set: the source's own where it is that.
  static int ApplyTime(const Open& f);
  // The permission bits of a copy of a file of source_mode: read_only, the
  // DOS read-only attribute.
  static mode_t CopyMode(mode_t source_mode, bool read_only);
  // What close gives the file before the descriptor goes, its set time
  // too when give_time; 0 or the error.
  int Finish(const Open& f, bool give_time) const;
  // After pixo changed host_path: drops what its read handles keep of it
  // and, after a write, sets again the date-time set on its handles.
  void Changed(const std::string& host_path, bool written = false);
  // Whether a write or a time set, through any handle, came after f's
  // time was set.
  bool WrittenSinceTime(const Open& f) const {
    return f.time_set && f.writes_when_timed != writes_;
  }
  // Whether handle f, closed or synced now, must give the file its set
  // time again: a write or another time came after it, or another handle
  // gave the file its own since.
  bool GivesTime(const Open& f, int handle) const;
  // The directory of a source and that of a target between which the
  // kernel refused to copy: their copies go through Read and Write.
  std::set<std::pair<std::string, std::string>> kernel_refused_;
  // A closed handle's record made new for the next open: the room of its
  // path is kept, everything else is as a new record has it.
  struct RenewOpen {
    void operator()(Open& f) const;
  };
  HandleTable<Open, RenewOpen> open_;
  // Descriptors of read files closed for the logic, closed in batches.
  HeldCloses held_;
  // The descriptor of the file a plain read handle closed last, kept with
  // its stat for the next open of the same file: the copy of a file opens
  // it again right after its header was read. Closed when another file is
  // opened, and when pixo changes a file.
  struct Kept {
    int fd = -1;
    std::string host_path;
    struct stat st {};
    uint64_t attr_changes = 0;
  };
  // Keeps f's descriptor, which Close would close; false where it cannot
  // serve another handle as it is (f changed, timed or no plain read).
  bool Keep(Open& f);
  // Gives f the kept descriptor where it is of f's file as known shows it;
  // otherwise the kept descriptor is closed.
  void TakeKept(Open& f, const struct stat* known);
  // Lets go of the kept descriptor: into the batch of read files, or
  // closed now where the file's name may go next.
  void DropKept(bool close_now = false);
  Kept kept_;
  mode_t umask_;  // the process's, read when the table is made
  DirHandles* dir_handles_ = nullptr;
  std::vector<std::pair<std::string, SourceRefusal>> refused_;
  int next_ = 5;               // 0-4 are the standard handles of DOS
  uint64_t writes_ = 0;        // writes and times set through every handle so far
  uint64_t attr_changes_ = 0;  // attribute words set so far
  // Opens for reading of a file other than the one opened before, and
  // that one's host path.
  uint64_t other_files_opened_ = 0;
  std::string last_read_path_;
  // For each file, the handle whose set time the file took last: another
  // timed handle of it gives its own again at its close.
  std::map<std::string, int> time_given_by_;
};

}  // namespace pixo
