/// An in-memory DOS for the logic's unit tests.
///
/// It follows the rules of the host layer (8.3 names checked and cut by
/// dos_name.h, case-insensitive lookup, attribute masks, the DOS refusals)
/// on drives, directories and files held in memory, so that a test sets up
/// a case in a line or two: "exactly 65536 bytes free", "the attribute word
/// is 0x21", "LHA.EXE exists in C:\BIN and unpacks these files". It records
/// what the logic asked of it: programs run with their command tails,
/// standard output, direct console output, the end of the process.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_time.h"

namespace pixo {

/// Thrown by MemoryDos::Exit so that a test can see how the run ended.
struct ProcessExit {
  int status;
};

/// The in-memory DOS has no clock: what would take the clock's date-time
/// (a new entry, a change of a file's bytes) takes this one.
inline constexpr uint32_t kMemoryDosDefaultTime = PackDosDateTime({2024, 6, 15, 12, 0, 0});

class MemoryDos : public Dos {
 public:
  /// Starts with drive C: (an empty root, 1 GiB free) as the current drive.
  MemoryDos();
  ~MemoryDos() override;

  // --- Setting up a case -------------------------------------------------
  /// The set-up helpers make a drive that a drive-qualified path names when
  /// it is not there yet, and the missing directories on the way. Files
  /// they add do not count against the free bytes: those are what the test
  /// says; only the logic's own writes, truncations and deletions move them.
  /// A name that is no DOS name is a mistake of the test and throws.
  ///
  /// Adds an empty drive (letter A-Z) with the given free bytes.
  void AddDrive(char letter, int64_t free_bytes = int64_t{1} << 30);
  /// What the disk-free service reports for the drive (capped at
  /// 2147483647); adds the drive when it is not there. A drive that does
  /// not exist reports as invalid.
  void SetFreeBytes(char letter, int64_t free_bytes);
  /// Makes a directory and its missing parents (attribute 0x10 unless told).
  void AddDir(std::string_view path, uint16_t attr = kAttrDirectory);
  /// Makes a file (and missing parent directories) with these bytes.
  void AddFile(std::string_view path, std::string_view contents, uint16_t attr = kAttrArchive,
               uint32_t date_time = kMemoryDosDefaultTime);
  /// Makes alias name the very entry that existing names (a file or a
  /// directory), as a second host name or a second drive leads to the same
  /// host file: what is done through one is seen through the other.
  void AddLink(std::string_view alias, std::string_view existing);
  /// Selects the current drive and its current directory ("D:\PICS"),
  /// making the directory when it is missing.
  void SetCurrentDir(std::string_view path);
  void SetEnv(std::string_view name, std::string_view value);
  /// What SuppliedTempBase gives when the environment names no temporary
  /// base ("C:\" unless told): this DOS path, or, when problem is not
  /// empty, a refusal with that reason.
  void SetSuppliedTempBase(std::string_view dos_path, std::string_view problem = {});
  void UnsetEnv(std::string_view name);
  /// The program's own path (Arg(0)) and its arguments (Arg(1)...).
  void SetProgramPath(std::string_view path);
  void SetArgs(std::vector<std::string> args);

  /// Marks the entry at path as not this user's own directory: a link made
  /// to look like one, or another user's directory.
  void MarkNotOwn(std::string_view path);
  /// Host paths: the host directory host_dir (absolute) is the existing
  /// DOS directory dos_dir; relative host paths start in host_cwd.
  void AddHostDir(std::string_view host_dir, std::string_view dos_dir);
  void SetHostWorkingDir(std::string_view host_cwd);
  /// Makes a runnable program file at path. RunProgram on it gives 0 and
  /// then calls effect (when given) with the command tail, so a fake
  /// archiver can unpack files into the work directory.
  using ProgramEffect = std::function<void(MemoryDos& dos, std::string_view tail)>;
  void AddProgram(std::string_view path, ProgramEffect effect = nullptr);
  /// Makes RunProgram of path give this code without running anything
  /// (for example 8, too little memory).
  void SetRunResult(std::string_view path, int code);
  /// The exit status the program being run ends with; for a program's
  /// effect to call (ChildExitStatus gives it after the run).
  void SetChildExitStatus(int status);

  /// Keys that ReadKey gives, in order; once they run out it gives 3
  /// (Ctrl-C), as the host layer does at the end of its input.
  void QueueKeys(std::string_view bytes);

  /// Another run holds the run lock at path. A TakeRunLock that waits for
  /// it first calls on_release (when given: what the other run does before
  /// it ends) and then gets the lock.
  void HoldRunLock(std::string_view path, std::function<void(MemoryDos& dos)> on_release = nullptr);

  // --- Faults on demand --------------------------------------------------
  /// The next Read of a file at this path fails with code once `after`
  /// bytes have been read from it: reads that start before byte `after`
  /// succeed in full, the first one that starts at or behind it fails
  /// (nothing read), and later reads succeed again.
  void FailReadAfter(std::string_view path, int32_t after, int code);
  /// Writes to drive `letter` fail with code once `after` more bytes have
  /// been written (code 0: the write stores fewer bytes, a full disk). The
  /// write that crosses the mark stores the bytes up to it and reports them;
  /// every later write to the drive stores nothing.
  void FailWriteAfter(char letter, int32_t after, int code);
  /// Every GetAttr of this path fails with code (the entry stays as it is).
  void FailGetAttr(std::string_view path, int code);

  // --- Looking at the outcome --------------------------------------------
  bool Exists(std::string_view path);
  bool IsDir(std::string_view path);
  std::string Contents(std::string_view path);  // empty when missing
  uint16_t AttrOf(std::string_view path);       // 0 when missing
  uint32_t DateTimeOf(std::string_view path);   // 0 when missing
  /// Names in a directory as the search shows them (upper case, sorted).
  std::vector<std::string> ListDir(std::string_view path);
  std::string CurrentDirOf(char letter);
  char CurrentDrive() const;

  struct ProgramRun {
    std::string program;  // as given to RunProgram
    std::string tail;
    int result;
    bool interactive = false;  // run by RunInteractiveProgram
  };
  const std::vector<ProgramRun>& Runs() const;

  /// Whether this run took the run lock at path. The in-memory DOS makes no
  /// lock file: the lock is bookkeeping only.
  bool HoldsRunLock(std::string_view path);

  /// Everything written to standard output, in order.
  const std::string& StdOut() const;
  /// Everything written to standard error, in order.
  const std::string& StdErr() const;
  /// Every byte of direct console output, in order.
  const std::string& ConsoleBytes() const;
  /// Standard output and direct console output interleaved as written.
  const std::string& Screen() const;
  /// How often standard output was flushed, and the length of StdOut() at
  /// the last flush.
  int FlushCount() const;
  size_t FlushedUpTo() const;
  /// How often SyncFile was called.
  int SyncCount() const;
  /// Files opened and not yet closed.
  int OpenHandleCount() const;
  /// Keys not yet read.
  size_t KeysLeft() const;
  /// Whether Exit was called, and the status it was given (-1 before).
  bool Exited() const;
  int ExitStatus() const;
  /// The free bytes the drive holds now (-1 for a drive that is not there),
  /// uncapped.
  int64_t FreeBytes(char letter);

  // --- Dos ---------------------------------------------------------------
  int FindFirst(std::string_view pattern, uint8_t mask, DosSearchHit* hit) override;
  int FindNext(DosSearchHit* hit) override;
  int GetAttr(std::string_view path, uint16_t* attr) override;
  int SetAttr(std::string_view path, uint16_t attr) override;
  int OpenRead(std::string_view path, DosHandle* handle) override;
  int Create(std::string_view path, DosHandle* handle) override;
  int Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) override;
  int Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) override;
  int FileSize(DosHandle handle, int32_t* size) override;
  int GetFileTime(DosHandle handle, uint32_t* date_time) override;
  int SetFileTime(DosHandle handle, uint32_t date_time) override;
  int Close(DosHandle handle) override;
  int Discard(DosHandle handle) override;
  int SetFileAttr(DosHandle handle, uint16_t attr) override;
  int SyncFile(DosHandle handle) override;
  int Identify(DosHandle handle, DosFileIdentity* identity) override;
  int IdentifyEntry(std::string_view path, DosFileIdentity* identity) override;
  DosDiskFree DiskFree(uint8_t drive) override;
  int GetCurrentDir(uint8_t drive, Text255* path) override;
  int ChangeDir(std::string_view path) override;
  int MakeDir(std::string_view path) override;
  int RemoveDir(std::string_view path) override;
  int DeleteFile(std::string_view path) override;
  int CheckOwnDir(std::string_view path) override;
  int RemoveTree(std::string_view path) override;
  int MountHostPath(std::string_view host_path, Text255* dos_path) override;
  bool HostPathExists(std::string_view host_path) override;
  int IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) override;
  bool IsLinkEntry(std::string_view path) override;
  Text255 GetEnv(std::string_view name) override;
  bool HasEnv(std::string_view name) override;
  int SuppliedTempBase(Text255* dos_path, std::string* problem) override;
  int ArgCount() override;
  Text255 Arg(int index) override;
  int RunProgram(std::string_view program, std::string_view tail,
                 HostNamesake namesake = HostNamesake::kNo) override;
  int RunInteractiveProgram(std::string_view program, std::string_view tail) override;
  void NoteWorkDir(std::string_view path) override;
  /// The work directory last noted (empty before).
  const std::string& NotedWorkDir() const;
  int ChildExitStatus() override;
  [[noreturn]] void Exit(int status) override;
  int TakeRunLock(std::string_view path, bool wait) override;
  int WriteStdOut(std::string_view text) override;
  void FlushStdOut() override;
  int WriteStdErr(std::string_view text) override;
  uint8_t ReadKey() override;
  void ConsoleOut(uint8_t byte) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pixo
