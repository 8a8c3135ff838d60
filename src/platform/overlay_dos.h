/// The dry-run view: a Dos over another Dos (the host layer) that reads
/// through to it and keeps every change in memory.
///
/// Directories the logic makes, files it creates and writes, attributes and
/// times it sets live in an in-memory DOS (memory_dos.h) that serves as the
/// store; entries it deletes or removes are hidden from the view. The logic
/// sees one consistent DOS for the rest of the run: a file it "copied" can
/// be opened, compared and found by the search, a name it "took" makes the
/// next copy take the next collision extension, and the lower layer is
/// never changed.
///
/// One directory is passed through: the work directory, the temporary base
/// (TMP, else PIXOTMP, else the private base the platform supplies)
/// followed by "$pixo$", which is pixo's own. Archivers unpack into it for real, so the
/// images inside can be read and classified, and its clean-up is real too.
/// The run lock next to it is taken for real, so that a dry run and a real
/// run never share the work directory.
///
/// Programs run for real. A program cannot see what exists only in the
/// view; a command tail that names such an entry (or one the view has
/// erased) gets a diagnostic line on standard error before the program
/// starts.
///
/// Names are the host's: a short name stays its entry's for the run there,
/// so a case twin that shows a mangled name keeps it once the view erases
/// its twin, as it does on the host once the file is gone.
///
/// Free space is the lower layer's, less the bytes of the files the view
/// holds. A copy of a lower file is not held in memory: it shares the bytes
/// of its source, which the view never changes (overlay_dos_files.cc).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/memory_dos.h"

namespace pixo {

/// Takes every "--dry-run" out of the program's arguments (argv[argc]
/// stays null): it is no option of the logic, which reads the rest of the
/// command line as if it had not been given. True when there was one.
bool TakeDryRunSwitch(int* argc, char** argv);

class OverlayDos : public Dos {
 public:
  /// The view over lower, which must outlive it. The work directory is
  /// taken from lower's environment and current directory now.
  explicit OverlayDos(Dos& lower);
  ~OverlayDos() override;

  /// What the summary line of a batch run says of the view; a run that
  /// ends without one (the usage text, filer mode) ends with kEndLine on
  /// standard error instead.
  static constexpr std::string_view kNote = "dry run: nothing was changed";
  static constexpr std::string_view kEndLine = "pixo: dry run: nothing was changed\n";

  /// The work directory as the view resolved it ("C:\TMP\$PIXO$").
  const std::string& WorkDirKey() const { return work_dir_; }
  /// What the run "wrote" on a drive: the bytes of every file the view
  /// holds there.
  int64_t BytesWritten(char letter);
  /// Of those, the bytes held in memory: a copy of a lower file shares
  /// that file's bytes and holds none.
  int64_t BytesInMemory(char letter);

  // --- Dos ---------------------------------------------------------------
  int FindFirst(std::string_view pattern, uint8_t mask, DosSearchHit* hit) override;
  int FindNext(DosSearchHit* hit) override;
  int GetAttr(std::string_view path, uint16_t* attr) override;
  int SetAttr(std::string_view path, uint16_t attr) override;
  int OpenRead(std::string_view path, DosHandle* handle) override;
  int Create(std::string_view path, DosHandle* handle) override;
  int Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) override;
  int Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) override;
  DosDataCopy CopyData(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size,
                       int64_t count) override;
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
  Text255 GetEnv(std::string_view name) override;
  bool HasEnv(std::string_view name) override;
  int SuppliedTempBase(Text255* dos_path, std::string* problem) override;
  int ArgCount() override;
  Text255 Arg(int index) override;
  int RunProgram(std::string_view program, std::string_view tail,
                 HostNamesake namesake = HostNamesake::kNo) override;
  int RunInteractiveProgram(std::string_view program, std::string_view tail) override;
  void NoteWorkDir(std::string_view path) override;
  [[noreturn]] void Exit(int status) override;
  int TakeRunLock(std::string_view path, bool wait) override;
  int WriteStdOut(std::string_view text) override;
  void FlushStdOut() override;
  int WriteStdErr(std::string_view text) override;
  std::string HostPathOf(std::string_view dos_path) override;
  std::string DosPathOfHostPath(std::string_view arg) override;
  int MountHostPath(std::string_view host_path, Text255* dos_path) override;
  bool HostPathExists(std::string_view host_path) override;
  int IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) override;
  bool IsLinkEntry(std::string_view path) override;
  int ChildExitStatus() override;
  std::string_view ChangesNote() override;
  uint8_t ReadKey() override;
  void ConsoleOut(uint8_t byte) override;

 private:
  // A path made absolute and taken apart. `path` is the expanded form the
  // lower layer is given; `key` names the entry in the view's own books:
  // every component cut to 8.3 and upper-cased, as the search shows it.
  struct Key {
    bool ok = false;  // false: no drive letter, or too long to expand whole
    char drive = 'C';
    std::vector<std::string> parts;
    bool valid_name = true;  // the last component is a DOS name
    bool trailing_separator = false;
    std::string path;
    std::string key;
    Key Parent() const;
  };

  // Who answers for an entry: the lower layer, the store (an entry the
  // view made), or nobody (an entry the view erased, or one below it).
  enum class Where { kLower, kStore, kNone };

  struct OpenFile {
    bool in_store = false;
    DosHandle inner = -1;
    std::string key;  // the entry as the view names it
    // Lower files outside the work directory: the path opened below, the
    // position, and the last block read and where it began, which a copy
    // is about to write.
    std::string lower_path;
    bool reads_shared = false;  // a view file that shares the bytes of lower_path
    int64_t pos = 0;
    int64_t last_pos = -1;
    std::string last_read;
    // Store files being written: how many bytes so far are those of the
    // lower file same_as, and whether the file has bytes of its own.
    std::string same_as;
    int64_t same_bytes = 0;
    bool own_bytes = false;
    bool hides_lower = false;  // a file being created over a lower one
  };

  // A view file whose bytes are the first `size` bytes of a lower file.
  struct SharedBytes {
    std::string lower_path;
    int64_t size = 0;
  };

  Key MakeKey(std::string_view path);
  bool InWorkDir(const Key& k) const;
  Where Locate(const Key& k) const;
  int AttrOf(const Key& k, uint16_t* attr);
  int MissingCode(const Key& k);
  bool IsVisibleDir(const Key& k);
  bool HeldBelow(const Key& k);
  // "NAME\" names a directory: for a service on one entry, a file or
  // nothing there is no such path.
  bool NamesNoDirectory(const Key& k);
  bool IsCurrentDir(const Key& k);
  int EnsureStoreDir(const Key& dir);
  void DropMirror(const Key& k);
  int CollectHits(const Key& dir, std::string_view name, uint8_t mask,
                  std::vector<DosSearchHit>* hits);
  DosHandle AddHandle(bool in_store, DosHandle inner, std::string key);
  OpenFile* Handle(DosHandle handle);
  void ForgetUnplaced(const OpenFile& file);
  char CurrentLetter();
  void WarnAboutTail(std::string_view program, std::string_view tail);
  const SharedBytes* SharedOf(const std::string& key) const;
  void ForgetShared(const std::string& key);
  int TakeOwnBytes(OpenFile& open);

  Dos& lower_;
  MemoryDos store_;
  std::string work_dir_;                       // key of the work directory; empty when none
  std::set<std::string> owned_;                // keys of store entries the view made
  std::set<std::string> erased_;               // keys of lower entries hidden from the view
  std::map<std::string, uint16_t> attrs_;      // attribute words set on lower entries
  std::map<std::string, uint32_t> times_;      // date-times set on lower files
  std::map<char, std::string> virtual_cwd_;    // current directories only the view has
  std::map<std::string, SharedBytes> shared_;  // by key of the view file
  std::map<char, int64_t> shared_bytes_;       // their sizes by drive
  std::map<DosHandle, OpenFile> handles_;
  DosHandle next_handle_ = 5;
  DosHandle last_reader_ = -1;  // the lower file read last, when it may be copied
  std::vector<DosSearchHit> hits_;
  size_t next_hit_ = 0;
  bool note_said_ = false;  // the summary line carried kNote
};

}  // namespace pixo
