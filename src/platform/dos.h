/// The DOS services that the logic relies on, behind one interface.
///
/// Everything the logic does to the outside world goes through a Dos: the
/// host layer (host_dos.h) maps it onto a POSIX machine, the in-memory DOS
/// (memory_dos.h) backs the unit tests; docs/platform.md is the contract
/// every implementation keeps, src/testing/dos_contract.h its tests. Paths
/// are DOS paths in Shift-JIS bytes (drive letter, `\` separators, 8.3
/// names). Operations that can fail return a DOS error code: 0 for success,
/// otherwise the codes of DosError.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace pixo {

/// DOS error codes as the services report them.
enum DosError : int {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosBadFormat = 11,
  kDosInvalidDrive = 15,
  kDosCurrentDirectory = 16,  // the directory to remove is current on its drive
  kDosNoMoreFiles = 18,
  kDosWriteFault = 29,
  kDosReadFault = 30,
  kDosLockViolation = 33,
  kDosFileExists = 80,  // the name is taken (by an entry the DOS view does not show)
  // The entry under the name is no longer the file that was read or shown
  // (DeleteIfSame): another took the name, or it was changed since.
  kDosChangedSinceRead = 81,
};

/// Whether a run may take a host program for a DOS one that is not there:
/// NAME.EXE, NAME.COM or NAME.BAT runs the executable NAME of the same
/// directory, its name matched without regard to letter case. For the
/// programs pixo.def names (viewers, archivers), so that host programs
/// without DOS extensions serve; not for the built-in archiver names.
enum class HostNamesake { kNo, kYes };

/// DOS attribute bits.
enum DosAttr : uint16_t {
  kAttrReadOnly = 0x01,
  kAttrHidden = 0x02,
  kAttrSystem = 0x04,
  kAttrVolume = 0x08,
  kAttrDirectory = 0x10,
  kAttrArchive = 0x20,
};

/// What GetAttr gives for a symbolic link to a directory below a drive's
/// root: a read-only directory. Nothing is written through a link, so the
/// name is no plain directory to file into; a search shows the directory
/// the link leads to.
inline constexpr uint16_t kAttrLinkedDir = kAttrDirectory | kAttrReadOnly;

/// Search masks of the directory search.
inline constexpr uint8_t kMaskFiles = 0x01;        // ordinary and read-only files
inline constexpr uint8_t kMaskDirectories = 0x10;  // ordinary files and directories
inline constexpr uint8_t kMaskEverything = 0x3F;   // every entry

/// One hit of the directory search.
struct DosSearchHit {
  Text<12> name;  // 8.3 name, upper case
  uint16_t attr = 0;
  int32_t size = 0;
  uint32_t date_time = 0;  // packed: date << 16 | time
};

/// The answer of the disk-free service. sectors_per_cluster is 0xFFFF for
/// an invalid drive; otherwise the product of the three is the free bytes.
struct DosDiskFree {
  uint16_t sectors_per_cluster = 0xFFFF;
  uint32_t free_clusters = 0;
  uint16_t bytes_per_sector = 0;
  // Beneath the DOS view, which caps the product at 2147483647: the free
  // bytes uncapped (-1 where the DOS knows no more), and whether the figure
  // is a set one that writes do not move (a drive's free= option).
  int64_t real_bytes = -1;
  bool set_figure = false;
};

/// What tells one file from another beneath the DOS view: the volume and
/// the file on it (two paths name the same file when both are equal), and
/// the file's real size, which the DOS view caps at 2147483647.
struct DosFileIdentity {
  uint64_t volume = 0;
  uint64_t file = 0;
  int64_t size = 0;
  // Moves on with every change of the file's bytes or attributes (the
  // host's change time); 0 where the DOS keeps none.
  int64_t change = 0;

  bool SameFileAs(const DosFileIdentity& o) const { return volume == o.volume && file == o.file; }
  bool SameStateAs(const DosFileIdentity& o) const {
    return SameFileAs(o) && size == o.size && change == o.change;
  }
};

using DosHandle = int;

/// How a CopyData ended, and the bytes it gave the target.
struct DosDataCopy {
  enum class End {
    kComplete,     // the source's end (or the count asked for) was reached
    kShortWrite,   // the target took fewer bytes than it was given: a full disk
    kReadFailed,   // a read of the source failed: code says why
    kWriteFailed,  // a write to the target failed: code says why
  };
  End end = End::kComplete;
  int code = kDosOk;
  int64_t bytes = 0;  // written to the target
};

/// CopyData's count for a copy that goes on to the source's end.
inline constexpr int64_t kDosCopyToEnd = -1;

class Dos {
 public:
  virtual ~Dos() = default;

  // Directory search. There is one search state, as in DOS: FindFirst
  // starts a search, FindNext continues the last one started. 0 per hit,
  // kDosNoMoreFiles when there are no (more) hits, kDosPathNotFound when
  // the directory is missing.
  [[nodiscard]] virtual int FindFirst(std::string_view pattern, uint8_t mask,
                                      DosSearchHit* hit) = 0;
  [[nodiscard]] virtual int FindNext(DosSearchHit* hit) = 0;
  // A search for a caller that keeps only the names: the hits, of this
  // call and of the FindNext calls that continue it, are FindFirst's with
  // the same pattern and mask, but only their names and the directory bit
  // of attr are promised (the other bits, size and date_time may be 0).
  // What is not asked for need not be read.
  [[nodiscard]] virtual int FindFirstName(std::string_view pattern, uint8_t mask,
                                          DosSearchHit* hit) {
    return FindFirst(pattern, mask, hit);
  }

  // Attributes of a path; *attr is 0 when the query fails.
  [[nodiscard]] virtual int GetAttr(std::string_view path, uint16_t* attr) = 0;
  [[nodiscard]] virtual int SetAttr(std::string_view path, uint16_t attr) = 0;
  // GetAttr where only the directory bit is wanted: the same code, and
  // *is_dir the directory bit of the word GetAttr gives (false when it
  // fails). What is not asked for need not be read.
  [[nodiscard]] virtual int GetDirBit(std::string_view path, bool* is_dir) {
    uint16_t attr = 0;
    const int code = GetAttr(path, &attr);
    *is_dir = code == kDosOk && (attr & kAttrDirectory);
    return code;
  }

  // GetDirBit, and whether the entry itself is a symbolic link
  // (IsLinkEntry; false when the query fails): where the DOS can, from one
  // look at the entry.
  [[nodiscard]] virtual int GetDirBitAndLink(std::string_view path, bool* is_dir, bool* is_link) {
    const int code = GetDirBit(path, is_dir);
    *is_link = code == kDosOk && IsLinkEntry(path);
    return code;
  }

  // Files. OpenRead opens read-only; Create makes an empty file (truncating
  // an ordinary file of that name) open for writing. Read and Write report
  // the bytes actually moved: a short count is no error.
  //
  // A file that Create makes under a new name appears whole or not at all:
  // the name shows nothing until Close gives it the file, with its
  // date-time and attribute word already set, and Close never puts it over
  // an entry that took the name meanwhile (it fails instead, and the file
  // is gone; kDosFileExists). Create refuses a name that the host holds
  // for an entry the DOS view does not show with kDosFileExists too.
  // Discard closes such a file and leaves nothing behind; so does
  // the end of the process, by any road, before Close. A file that had its
  // name already Discard closes as Close does.
  [[nodiscard]] virtual int OpenRead(std::string_view path, DosHandle* handle) = 0;
  [[nodiscard]] virtual int Create(std::string_view path, DosHandle* handle) = 0;
  [[nodiscard]] virtual int Read(DosHandle handle, void* buffer, uint16_t count,
                                 uint16_t* done) = 0;
  [[nodiscard]] virtual int Write(DosHandle handle, const void* buffer, uint16_t count,
                                  uint16_t* done) = 0;
  [[nodiscard]] virtual int FileSize(DosHandle handle, int32_t* size) = 0;
  [[nodiscard]] virtual int GetFileTime(DosHandle handle, uint32_t* date_time) = 0;  // 0 on failure
  [[nodiscard]] virtual int SetFileTime(DosHandle handle, uint32_t date_time) = 0;
  [[nodiscard]] virtual int Close(DosHandle handle) = 0;
  [[nodiscard]] virtual int Discard(DosHandle handle) = 0;
  // The attribute word an open file takes (a file being created, at Close).
  [[nodiscard]] virtual int SetFileAttr(DosHandle handle, uint16_t attr) = 0;
  // Puts the data written so far on the disk; for a file being created,
  // Close then also puts its name on the disk. What a move does before it
  // erases the source.
  [[nodiscard]] virtual int SyncFile(DosHandle handle) = 0;
  // The volume, file and real size of an open file.
  [[nodiscard]] virtual int Identify(DosHandle handle, DosFileIdentity* identity) = 0;
  // Copies the bytes of from, from its position on, to to at its position:
  // up to from's end, or count bytes at most. Block by block through
  // buffer, a Read then a Write of what it gave, until a Read gives
  // nothing, a Write takes less than it was given, or either fails: what a
  // DOS copies another way ends as that loop would, with its codes.
  [[nodiscard]] virtual DosDataCopy CopyData(DosHandle from, DosHandle to, void* buffer,
                                             uint16_t buffer_size, int64_t count = kDosCopyToEnd);
  // The identity of the entry at path as it is now, file or directory,
  // without opening it.
  [[nodiscard]] virtual int IdentifyEntry(std::string_view path, DosFileIdentity* identity) {
    *identity = DosFileIdentity();
    DosHandle handle = -1;
    if (int code = OpenRead(path, &handle)) return code;
    int code = Identify(handle, identity);
    (void)Close(handle);  // opened for reading only: nothing to lose
    return code;
  }
  // Erases the file at path as DeleteFile does, but only while the entry
  // under the name is the file that expected describes (Identify of a
  // handle that read it, or IdentifyEntry when it was shown), unchanged:
  // kDosChangedSinceRead otherwise, and the entry stays.
  [[nodiscard]] virtual int DeleteIfSame(std::string_view path, const DosFileIdentity& expected) {
    DosFileIdentity now;
    if (int code = IdentifyEntry(path, &now)) return code;
    if (!now.SameStateAs(expected)) return kDosChangedSinceRead;
    return DeleteFile(path);
  }
  // Whether two open files are shown to be two files, not one reached by
  // two paths: also through a second mount of the same files, where the
  // volumes differ though the file is one. False where it cannot be shown:
  // a caller that would erase one of them keeps it.
  [[nodiscard]] virtual bool ProvenApart(DosHandle a, DosHandle b) {
    DosFileIdentity first;
    DosFileIdentity second;
    return Identify(a, &first) == kDosOk && Identify(b, &second) == kDosOk &&
           !first.SameFileAs(second);
  }

  // Disks and directories. Drive numbers: 0 the current drive, 1 = A:.
  [[nodiscard]] virtual DosDiskFree DiskFree(uint8_t drive) = 0;
  [[nodiscard]] virtual int GetCurrentDir(uint8_t drive,
                                          Text255* path) = 0;  // "C:\DIR", "C:\" at the root
  [[nodiscard]] virtual int ChangeDir(
      std::string_view path) = 0;  // a drive letter selects that drive first
  [[nodiscard]] virtual int MakeDir(std::string_view path) = 0;
  [[nodiscard]] virtual int RemoveDir(std::string_view path) = 0;
  [[nodiscard]] virtual int DeleteFile(std::string_view path) = 0;
  // Whether path names a directory of this user's own that is no link: 0;
  // kDosFileNotFound when nothing at all is there (no dangling link
  // either); kDosAccessDenied for anything else (a link, a file, another
  // user's directory, a directory others may write to).
  [[nodiscard]] virtual int CheckOwnDir(std::string_view path) = 0;
  // Removes the directory at path with everything in it, whatever the
  // entries' attributes, names or kinds; never follows a link (a link is
  // removed as a link, its target stays). 0 when nothing is left.
  [[nodiscard]] virtual int RemoveTree(std::string_view path) = 0;

  // The process.
  [[nodiscard]] virtual Text255 GetEnv(std::string_view name) = 0;  // empty when unset
  // Whether the environment defines name at all; an empty value counts.
  [[nodiscard]] virtual bool HasEnv(std::string_view name) = 0;
  // The temporary base the platform supplies when the environment names
  // none (neither TMP nor PIXOTMP is set): a directory that is this user's
  // alone, with a short DOS path. 0 and its DOS path; otherwise an error
  // code, and *problem says why none can be had (for a diagnostic).
  [[nodiscard]] virtual int SuppliedTempBase(Text255* dos_path, std::string* problem) = 0;
  [[nodiscard]] virtual int ArgCount() = 0;
  // 1..ArgCount(); 0 is the program's path, in the directory where pixo.def is
  // looked for (on the host: that of the pixo.def in use, host_config.h).
  [[nodiscard]] virtual Text255 Arg(int index) = 0;
  [[nodiscard]] virtual int RunProgram(std::string_view program, std::string_view tail,
                                       HostNamesake namesake = HostNamesake::kNo) = 0;
  // The same for a program the user works with (the viewer): it holds the
  // console while it runs, and Ctrl-C ends it alone. Ctrl-C during any
  // other program ends the run once the program has ended. The viewer is
  // one that pixo.def names, so a host namesake may stand in for it.
  [[nodiscard]] virtual int RunInteractiveProgram(std::string_view program, std::string_view tail) {
    return RunProgram(program, tail, HostNamesake::kYes);
  }
  // The work directory, which the process empties and removes when a
  // signal ends it.
  virtual void NoteWorkDir(std::string_view path) { (void)path; }
  [[noreturn]] virtual void Exit(int status) = 0;
  // The exit status of the last program RunProgram ran (DOS gives it as the
  // return code of the child); 0 when none ran. Diagnostics only: the
  // logic's decisions never rest on it.
  [[nodiscard]] virtual int ChildExitStatus() { return 0; }

  // The run lock: an advisory lock on the file at path (made when
  // missing), held until the process ends; the system drops it when the
  // process dies, so a killed run never leaves it held. 0 when this run
  // holds it; kDosLockViolation when another run holds it and wait is
  // false; with wait true it blocks until the lock is free. Any other code:
  // no lock can be had there, and the caller goes on without one.
  [[nodiscard]] virtual int TakeRunLock(std::string_view path, bool wait) {
    (void)path;
    (void)wait;
    return kDosOk;
  }

  // The console.
  [[nodiscard]] virtual int WriteStdOut(std::string_view text) = 0;  // in order; "\n" ends a line
  virtual void FlushStdOut() = 0;
  // Standard error: pixo's own diagnostics, never the program's messages.
  // What standard output holds so far is flushed first, so that a terminal
  // shows both in the order they were said.
  [[nodiscard]] virtual int WriteStdErr(std::string_view text) = 0;

  // For diagnostics only: the host path that a DOS path names (where a
  // missing last component would be), or empty where there is no host
  // behind the path (an unmapped drive, the in-memory DOS).
  [[nodiscard]] virtual std::string HostPathOf(std::string_view dos_path) {
    (void)dos_path;
    return std::string();
  }
  // For diagnostics only: when an argument (as Arg gives it) names an
  // existing host entry, the DOS path of that entry; empty otherwise.
  [[nodiscard]] virtual std::string DosPathOfHostPath(std::string_view arg) {
    (void)arg;
    return std::string();
  }
  // --- Host paths of the command line ------------------------------------
  // Reaches a host path (as Arg gives it; relative to the working directory
  // unless it begins with '/') through a drive of its own for the run: the
  // highest free letter, mapped at the directory that holds the path's last
  // component. That component is its short name; one that holds `*` or `?`,
  // or names nothing yet, is kept as given. A second path in the same
  // directory takes the same drive. 0 and *dos_path, the path's DOS form
  // ("Y:\SUMM~BS7", "Y:\*.MAG", "Y:\sorted"; "Y:\" for the host root);
  // kDosPathNotFound when that directory does not exist, kDosFileNotFound
  // for a last component that is missing and no DOS name, kDosInvalidDrive
  // when no letter is free.
  virtual int MountHostPath(std::string_view host_path, Text255* dos_path) {
    (void)host_path;
    dos_path->Clear();
    return kDosPathNotFound;
  }
  // Whether a host path (as Arg gives it) names an existing host entry of
  // any kind; how an argument that begins with '/' is told from an option.
  virtual bool HostPathExists(std::string_view host_path) {
    (void)host_path;
    return false;
  }
  // Which directory path names beneath the DOS view (two paths name the
  // same directory when both identities are equal; size is 0), and whether
  // its last component is a link to it. kDosPathNotFound when no directory
  // is there.
  virtual int IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) {
    (void)path;
    *identity = DosFileIdentity();
    *is_link = false;
    return kDosPathNotFound;
  }

  // Whether path names a symbolic link below a drive's root, to a file or
  // a directory; false where nothing is there or the DOS has no links.
  // Nothing is written through a link, and a file it leads to may be
  // anyone's: a copy that stays there proves nothing.
  [[nodiscard]] virtual bool IsLinkEntry(std::string_view path) {
    (void)path;
    return false;
  }

  // For diagnostics only: what this DOS does with the changes of the run,
  // for the summary line to say ("dry run: nothing was changed"); empty
  // where they are made on the disk.
  [[nodiscard]] virtual std::string_view ChangesNote() { return std::string_view(); }
  virtual uint8_t ReadKey() = 0;              // without echo: Enter 13, Backspace 8, Ctrl-C 3
  virtual void ConsoleOut(uint8_t byte) = 0;  // straight to the screen

 protected:
  // One block of CopyData's loop: false once the copy has ended, *copy
  // saying how; the bytes moved are added to copy->bytes.
  bool CopyBlock(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size, int64_t count,
                 DosDataCopy* copy);
};

}  // namespace pixo
