// The host layer: the Dos interface over the pieces of host_*.h.
//
//   drives and paths ....... host_drives.h, host_resolve.h
//   short names, the cache . host_dir_cache.h
//   attributes, date-times . host_attr.h
//   free space ............. host_disk_free.h
//   open files ............. host_files.h
//   reading ahead .......... host_read_ahead.h
//   environment ............ host_env.h
//   program runs ........... host_run.h
//   console, keys .......... host_console.h
//   fatal signals .......... host_signals.h
//   the run lock ........... host_run_lock.h
#include "platform/host_dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/encoding.h"
#include "platform/host_attr.h"
#include "platform/host_carried_name.h"
#include "platform/host_config.h"
#include "platform/host_console.h"
#include "platform/host_disk_free.h"
#include "platform/host_env.h"
#include "platform/host_erase.h"
#include "platform/host_errors.h"
#include "platform/host_files.h"
#include "platform/host_names.h"
#include "platform/host_open_source.h"
#include "platform/host_own_dir.h"
#include "platform/host_read_ahead.h"
#include "platform/host_resolve.h"
#include "platform/host_run.h"
#include "platform/host_run_lock.h"
#include "platform/host_signals.h"
#include "platform/host_target.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// The last component of a host path.
std::string HostLeaf(const std::string& host_path) {
  return host_path.substr(host_path.rfind('/') + 1);
}

// The last component of a DOS path (a trail byte 0x5C is no separator).
std::string DosLeaf(std::string_view dos_path) {
  size_t split = SjisFindLast(dos_path, '\\');
  return std::string(split == std::string_view::npos ? dos_path : dos_path.substr(split + 1));
}

// Whether the mode bits let this process read the file (supplementary
// groups aside, where the answer is no and the file is opened at once).
bool ReadableByUs(const struct stat& st) {
  static const uid_t uid = geteuid();  // the layer never changes them
  static const gid_t gid = getegid();
  if (uid == 0) return true;
  if (st.st_uid == uid) return st.st_mode & S_IRUSR;
  if (st.st_gid == gid) return st.st_mode & S_IRGRP;
  return st.st_mode & S_IROTH;
}

DosFileIdentity IdentityOf(const struct stat& st) {
  DosFileIdentity id;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.file = static_cast<uint64_t>(st.st_ino);
  id.size = S_ISDIR(st.st_mode) ? 0 : static_cast<int64_t>(st.st_size);
  id.change = ChangeStampOf(st);
  return id;
}

// Whether a search mask admits every entry, whatever its attributes.
bool MaskAdmitsEverything(uint8_t mask) {
  constexpr uint8_t kOptional = kAttrHidden | kAttrSystem | kAttrDirectory;
  return (mask & kOptional) == kOptional;
}

bool HasWildcard(std::string_view s) {
  return s.find_first_of("*?") != std::string_view::npos;
}

// A drive map with entries that cannot be used ends the run before
// anything is read or made: a run on a part of the map could file into the
// wrong place.
[[noreturn]] void RefuseDriveSettings(const std::string& problems) {
  std::string lines;
  size_t at = 0;
  while (at < problems.size()) {
    size_t end = problems.find('\n', at);
    lines += "pixo: " + problems.substr(at, end - at) + "\n";
    at = end + 1;
  }
  lines += "pixo: nothing was done; mend PIXO_DRIVES (status " +
           std::to_string(kExitBadDriveSettings) + ")\n";
  std::fputs(lines.c_str(), stderr);
  std::exit(kExitBadDriveSettings);
}

// Whether the path ends in a separator of its own (not in the 0x5C second
// byte of a double-byte character).
bool EndsInSeparator(std::string_view path) {
  if (path.empty() || (path.back() != '\\' && path.back() != '/')) return false;
  if (SjisSingleBytesOnly(path))
    return !path.empty() && (path.back() == '\\' || path.back() == '/');
  bool ends = false;
  for (SjisChar c : SjisChars(path)) ends = c.Is('\\') || c.Is('/');
  return ends;
}

class HostDos : public Dos {
 public:
  HostDos(int argc, char** argv)
      : argc_(argc),
        argv_(argv),
        utf8_(LocaleIsUtf8()),
        out_(STDOUT_FILENO, utf8_),
        err_(STDERR_FILENO, utf8_),
        keys_(STDIN_FILENO) {
    std::string problems;
    fs_.drives.Parse(std::getenv("PIXO_DRIVES"), &problems);
    if (!problems.empty()) RefuseDriveSettings(problems);
    files_.UseDirHandles(&fs_.handles);
    fs_.cache.UseDirHandles(&fs_.handles);
    StartReadAhead();
    StartInWorkingDirectory();
    InstallFatalSignalHandlers();
  }

  // --- Directory search ---------------------------------------------------
  int FindFirst(std::string_view pattern, uint8_t mask, DosSearchHit* hit) override {
    return StartSearch(pattern, mask, false, hit);
  }
  int FindFirstName(std::string_view pattern, uint8_t mask, DosSearchHit* hit) override {
    return StartSearch(pattern, mask, true, hit);
  }
  int StartSearch(std::string_view pattern, uint8_t mask, bool names_only, DosSearchHit* hit) {
    search_ = Search();
    ahead_->NewSearch();
    SearchParts search = SplitSearchPattern(pattern);
    std::string name(search.name);
    ResolvedPath d = fs_.Resolve(search.dir);
    if (d.error || !d.exists || !d.is_dir) return kDosPathNotFound;
    if (name.empty()) return kDosNoMoreFiles;
    name = CutDosPattern(name);
    if (!HasWildcard(name)) {
      Text<12> normal;
      HostEntry e;
      struct stat st;
      bool have_stat = false;
      if (NormalizeDosName(name, &normal) &&
          fs_.Lookup(d.host_path, normal.View(), &e, &st, &have_stat)) {
        search_.single = MakeHit(JoinHost(d.host_path, e.host), e.short_name, mask,
                                 have_stat ? &st : nullptr, &search_.hit);
      }
    } else {
      search_.walking = true;
      search_.host_dir = d.host_path;
      search_.pattern = name;
      search_.mask = mask;
      // A mask that admits every entry needs nothing but the listing for
      // a caller that keeps only the names: no entry is looked at.
      search_.names_only = names_only && MaskAdmitsEverything(mask);
      // A listing kept from before is used only while its directory shows
      // it unchanged: another program may have changed it meanwhile.
      fs_.cache.Verify(d.host_path);
      ahead_->Follow(d.host_path, name);  // read ahead from the first file opened on
    }
    return FindNext(hit);
  }

  int FindNext(DosSearchHit* hit) override {
    if (search_.single) {
      search_.single = false;
      *hit = search_.hit;
      return kDosOk;
    }
    if (!search_.walking) return kDosNoMoreFiles;
    // Ascending short name, the order of the cached listing, from after
    // the last entry given: no list of the hits is kept, however large
    // the directory, and what the layer changed in it meanwhile shows.
    const DirListing& listing = fs_.cache.Entries(search_.host_dir);
    auto it = search_.given_any ? listing.After(search_.last.View()) : listing.begin();
    for (; it != listing.end(); ++it) {
      const HostEntryRef e = *it;
      if (!DosWildcardMatch(search_.pattern, e.short_name)) continue;
      search_.given_any = true;
      search_.last = e.short_name;
      if (search_.names_only) {
        *hit = DosSearchHit();
        hit->name = e.short_name;
        hit->attr = e.is_dir ? static_cast<uint16_t>(kAttrDirectory) : uint16_t{0};
        return kDosOk;
      }
      if (MakeHit(JoinHost(search_.host_dir, e.host), e.short_name, search_.mask, nullptr, hit)) {
        return kDosOk;
      }
    }
    search_.walking = false;
    return kDosNoMoreFiles;
  }

  // --- Attributes ---------------------------------------------------------
  int GetAttr(std::string_view path, uint16_t* attr) override {
    *attr = 0;
    const ResolvedPath& r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    // A file open for reading (a copy's source) is answered by its
    // descriptor: its stat, and its record read through it.
    int open_fd = -1;
    struct stat st;
    if (!r.is_dir && files_.OpenFileOf(r.host_path, &open_fd, &st)) {
      *attr = HostAttr(r.host_path, st, open_fd);
      return kDosOk;
    }
    LinkState link = LinkState::kUnknown;
    if (!fs_.StatOf(r, &st, &link)) return DosCodeFromErrno(errno);
    if (r.is_root) {
      *attr = kAttrDirectory;
    } else if (link == LinkState::kUnknown) {
      *attr = HostEntryAttr(r.host_path, st);
    } else {
      // The stat made in the entry's directory said whether a link stands
      // there: no second look at the entry for it.
      const bool linked_dir = link == LinkState::kLink && S_ISDIR(st.st_mode);
      // A directory's record, where it must be read, is read through its
      // kept handle, which the files filed into it need next; by its path
      // where the handle is not the directory the stat saw.
      const int fd = !linked_dir && S_ISDIR(st.st_mode) && !HostAttrRecordKnown(st)
                         ? fs_.handles.BorrowIfSame(r.host_path, st)
                         : -1;
      *attr = linked_dir ? static_cast<uint16_t>(kAttrLinkedDir) : HostAttr(r.host_path, st, fd);
    }
    return kDosOk;
  }

  int GetDirBit(std::string_view path, bool* is_dir) override {
    *is_dir = false;
    const ResolvedPath* r;
    struct stat st;
    if (int code = StatEntry(path, &r, &st)) return code;
    // The file type is the stat's: no attribute record is read.
    *is_dir = r->is_root || S_ISDIR(st.st_mode);
    return kDosOk;
  }

  int SetAttr(std::string_view path, uint16_t attr) override {
    ResolvedPath r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    if (r.is_root) return kDosAccessDenied;
    // A link's bits would land on the directory it leads to.
    struct stat st;
    if (r.is_dir && fs_.StatOf(r, &st) && IsLinkToDir(r.host_path, st)) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->DropAll();  // the file's mode, under every name it has
    files_.CloseHeld();
    files_.NoteAttrChange();
    return SetHostAttr(r.host_path, attr);
  }

  // --- Files --------------------------------------------------------------
  int OpenRead(std::string_view path, DosHandle* handle) override {
    *handle = -1;
    const ResolvedPath& r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    if (r.is_dir) return kDosAccessDenied;
    if (AheadFile ahead; TakeReadAhead(r, &ahead)) {
      const AheadFreeSpace free_space = ahead.free_space;
      *handle = files_.AddAhead(std::move(ahead), r.host_path, DosLeaf(r.dos_path));
      TakeFreeSpaceAnswer(free_space);
      return kDosOk;
    }
    // What is known of the entry serves its size and time: the stat of
    // its lookup, or of an earlier question in the run. A file known to be
    // readable is opened when it is first read: a file that is only
    // compared by size and time is never opened.
    struct stat st;
    bool known = r.have_stat ? (st = r.st, true) : fs_.KnownStat(r.host_path, &st);
    if (known && S_ISREG(st.st_mode) && ReadableByUs(st)) {
      *handle = files_.AddRead(-1, r.host_path, DosLeaf(r.dos_path), &st);
      return kDosOk;
    }
    SourceRefusal refusal = SourceRefusal::kNone;
    struct stat opened;
    int fd = OpenSourceIn(fs_.handles, r.host_dir, r.host_path, &opened, &refusal);
    if (fd < 0 && files_.CloseHeldForRoom(errno)) {
      fd = OpenSourceIn(fs_.handles, r.host_dir, r.host_path, &opened, &refusal);
    }
    if (fd < 0) {
      int err = errno;
      // Gone, or something else under the name: what the listing said no
      // longer holds.
      fs_.Unlearn(r.host_path);
      if (err == ENOENT || refusal != SourceRefusal::kNone) fs_.cache.Changed(r.host_dir);
      if (refusal != SourceRefusal::kNone) SayRefused(r.host_path, refusal);
      return DosCodeFromErrno(err);
    }
    // What its descriptor showed serves the next questions about it (the
    // copy that follows the header's read opens it again).
    fs_.Learn(r.host_path, opened);
    *handle = files_.AddRead(fd, r.host_path, DosLeaf(r.dos_path), &opened);
    return kDosOk;
  }

  int Create(std::string_view path, DosHandle* handle) override {
    *handle = -1;
    ResolvedPath r = ResolveEntry(path);
    if (r.error) return r.error;
    if (r.is_root || r.is_dir) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->Changed(r.host_dir);
    files_.CloseHeldBeforeCreating(r.host_path);  // a change in the directory
    if (r.exists) ahead_->DropAll();              // emptied in place, under every name it has
    if (r.exists) {
      struct stat st;
      // DOS refuses a read-only file even to root.
      if (!StatResolved(r, &st)) return DosCodeFromErrno(errno);
      if (!(st.st_mode & S_IWUSR)) return kDosAccessDenied;
    }
    // A new name is written under a temporary one beside it and takes its
    // name at Close, when it is complete; the leftovers of killed runs in
    // that directory go first. Only Close puts the name into the listing.
    // An ordinary file of that name is emptied in place, as DOS does. A
    // copy is private until it is done, when it takes its source's bits,
    // and a new one carries its source's host name where it can.
    CopySource source;
    bool copy = files_.FindCopySource(&source);
    // The directory as it was examined, reached without a link: a link put
    // at it, or anywhere on its way from the drive's root, takes the name.
    // A new file's directory is held pinned in the table until the file
    // has its name; one emptied in place needs it for one call only.
    int dir_fd = r.exists ? fs_.handles.BorrowStanding(r.host_dir) : fs_.handles.Pin(r.host_dir);
    if (dir_fd < 0) {
      const int err = errno;
      fs_.cache.Changed(r.host_dir);
      if (err != ELOOP && err != ENOTDIR) return DosCodeFromErrno(err, true);
      if (linked_dirs_said_.insert(r.host_dir).second) {
        std::string dos;
        if (!fs_.HostToDos(r.host_dir, &dos)) dos = "(no DOS path)";
        WriteStdErr("pixo: " + dos + " (" + HostTextForConsole(r.host_dir) +
                    ") is reached through a symbolic link; nothing is written there\n");
      }
      return kDosFileExists;
    }
    const std::string leaf = HostLeaf(r.host_path);
    if (!r.exists) return CreateNew(r, leaf, dir_fd, copy ? &source : nullptr, handle);
    // Never through a link, never into a FIFO or a device put under the
    // name: a planted link would have its target emptied.
    int fd = openat(dir_fd, leaf.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const int open_errno = errno;
    if (fd < 0) {
      fs_.cache.Changed(r.host_dir);
      return open_errno == ELOOP ? kDosFileExists : DosCodeFromErrno(open_errno, true);
    }
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || ftruncate(fd, 0) != 0) {
      const bool regular = S_ISREG(opened.st_mode);
      const int err = errno;
      close(fd);
      fs_.cache.Changed(r.host_dir);
      return regular ? DosCodeFromErrno(err, true) : kDosFileExists;
    }
    // As in DOS, the emptied file starts with the attribute word of a new
    // one: hidden and system bits it had are gone.
    if (int code = SetHostAttr(r.host_path, kAttrArchive); code != kDosOk) {
      close(fd);
      return code;
    }
    *handle = files_.AddCreated(fd, r.host_path, copy ? &source : nullptr);
    return kDosOk;
  }

  int Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) override {
    int code = files_.Read(handle, buffer, count, done);
    for (const auto& [path, refusal] : files_.TakeRefusals()) {
      fs_.Unlearn(path);
      fs_.cache.Changed(path.substr(0, path.rfind('/')));
      SayRefused(path, refusal);
    }
    if (code == kDosFileNotFound) {
      // Its open, put off until now, finds it gone: the listing is read
      // again.
      const std::string path = files_.PathOf(handle);
      fs_.Unlearn(path);
      fs_.cache.Changed(path.substr(0, path.rfind('/')));
    }
    return code;
  }
  int Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) override {
    ForgetStatsOfWritten(handle);
    return files_.Write(handle, buffer, count, done);
  }
  // The copy's data goes in the kernel once the source holds none of it in
  // memory: the bytes read ahead are written from there, and whatever the
  // kernel leaves goes through Read and Write.
  DosDataCopy CopyData(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size,
                       int64_t count) override {
    DosDataCopy copy;
    // A source whose open was put off is opened as its first read opens it.
    uint16_t none = 0;
    if (int code = Read(from, buffer, 0, &none); code != kDosOk) {
      copy.end = DosDataCopy::End::kReadFailed;
      copy.code = code;
      return copy;
    }
    while (!files_.KernelCopies(from, to)) {
      const size_t held = files_.HeldAhead(from);
      const auto block =
          static_cast<uint16_t>(held > 0 ? std::min<size_t>(held, buffer_size) : buffer_size);
      if (!CopyBlock(from, to, buffer, block, count, &copy)) return copy;
    }
    ForgetStatsOfWritten(to);
    if (files_.CopyInKernel(from, to, count, &copy.bytes)) return copy;
    while (CopyBlock(from, to, buffer, buffer_size, count, &copy)) {
    }
    return copy;
  }
  int FileSize(DosHandle handle, int32_t* size) override { return files_.Size(handle, size); }
  int GetFileTime(DosHandle handle, uint32_t* date_time) override {
    return files_.GetTime(handle, date_time);
  }
  int SetFileTime(DosHandle handle, uint32_t date_time) override {
    ForgetStatsOfWritten(handle);
    return files_.SetTime(handle, date_time);
  }
  int Close(DosHandle handle) override {
    // A file written through the handle is no longer what was known: any
    // entry may be a link to it. A new one, made under its temporary name,
    // is no other entry's: only its name and its directory change.
    if (KeepReadAhead(handle)) return kDosOk;
    const PendingTarget* target = files_.PendingOf(handle);
    if (files_.Writes(handle)) ForgetStatsOfWritten(handle);
    if (target) {
      ahead_->Changed(target->dir);
      fs_.Unlearn(target->dir);
      fs_.Unlearn(JoinHost(target->dir, target->final_leaf));
    }
    // A new file never takes a name that DOS shows for another entry
    // meanwhile, even where the host tells the two names apart by case
    // ("cat.mag" created, then a directory "CAT.MAG" made).
    if (target) {
      std::string sjis;
      HostEntry other;
      if (HostNameToSjis(target->final_leaf, &sjis) &&
          fs_.Lookup(target->dir, DosUpperName(sjis).View(), &other)) {
        Discard(handle);
        return kDosFileExists;
      }
    }
    PendingTarget placed;
    int code = files_.Close(handle, &placed);
    if (!placed.dir.empty()) {
      fs_.Unlearn(JoinHost(placed.dir, placed.final_leaf));  // the name it carries, it may be
      fs_.cache.Added(placed.dir, placed.final_leaf, false);
    }
    return code;
  }
  int Discard(DosHandle handle) override {
    const PendingTarget* target = files_.PendingOf(handle);
    if (files_.Writes(handle)) ForgetStatsOfWritten(handle);
    if (target) fs_.Unlearn(target->dir);
    PendingTarget dropped;
    int code = files_.Discard(handle, &dropped);
    if (!dropped.dir.empty()) fs_.cache.Unlisted(dropped.dir);
    return code;
  }
  int SetFileAttr(DosHandle handle, uint16_t attr) override {
    ForgetStatsOfWritten(handle);
    return files_.SetAttr(handle, attr);
  }
  // A file changed through an open handle is no longer what a stat showed
  // of it, under any of its names (a file opened now must not take its
  // old size or time); one under its temporary name is known to nobody
  // yet, so that a copy's blocks cost nothing here. What was read ahead
  // of it goes too.
  void ForgetStatsOfWritten(DosHandle handle) {
    if (!files_.PendingOf(handle)) ForgetWhatWasKnown();
  }
  // Every stat learned and everything read ahead: what pixo or another
  // program changed may be any entry's.
  void ForgetWhatWasKnown() {
    fs_.UnlearnAll();
    ahead_->DropAll();
  }
  int SyncFile(DosHandle handle) override {
    ForgetStatsOfWritten(handle);
    return files_.Sync(handle);
  }
  int Identify(DosHandle handle, DosFileIdentity* identity) override {
    return files_.Identify(handle, identity);
  }

  int IdentifyEntry(std::string_view path, DosFileIdentity* identity) override {
    *identity = DosFileIdentity();
    ResolvedPath r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    // As it is now, not as a listing saw it.
    struct stat st;
    if (stat(r.host_path.c_str(), &st) != 0) return DosCodeFromErrno(errno);
    *identity = IdentityOf(st);
    return kDosOk;
  }

  int DeleteIfSame(std::string_view path, const DosFileIdentity& expected) override {
    ResolvedPath r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    if (r.is_dir) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->Erased(r.host_dir, HostLeaf(r.host_path));
    files_.OpenPutOff(r.host_path);  // an open handle keeps the file, as in DOS
    files_.CloseHeld();              // a file system may keep or refuse a file still open
    // Its directory as it was examined: one that was swapped for a link
    // since holds no file pixo read.
    const int dir_fd = fs_.handles.BorrowStanding(r.host_dir);
    if (dir_fd < 0) {
      const int err = errno;
      fs_.cache.Changed(r.host_dir);
      return err == ELOOP || err == ENOTDIR ? kDosChangedSinceRead : DosCodeFromErrno(err);
    }
    struct stat st;
    int code = EraseIfSame(dir_fd, HostLeaf(r.host_path), expected, &st);
    if (code == kDosOk) {
      ForgetHostAttr(st);
      fs_.cache.Removed(r.host_dir, HostLeaf(r.host_path));
    } else {
      fs_.cache.Changed(r.host_dir);
    }
    return code;
  }

  bool ProvenApart(DosHandle a, DosHandle b) override {
    DosFileIdentity first;
    DosFileIdentity second;
    if (files_.Identify(a, &first) != kDosOk || files_.Identify(b, &second) != kDosOk) return false;
    if (first.SameFileAs(second)) return false;
    // A second mount of the same files (a bind mount, a passthrough file
    // system) shows them on another volume: the directories are one when
    // what is made in one is seen in the other.
    const std::string path_a = files_.PathOf(a);
    const std::string path_b = files_.PathOf(b);
    return !SameDirectorySeen(path_a.substr(0, path_a.rfind('/')),
                              path_b.substr(0, path_b.rfind('/')));
  }

  // --- Disks and directories ----------------------------------------------
  DosDiskFree DiskFree(uint8_t drive) override {
    DosDiskFree result;
    char letter = drive == 0 ? fs_.drives.current_drive : static_cast<char>('A' + drive - 1);
    if (drive > 26 || !fs_.drives.Mapped(letter)) return result;
    const HostDrive& d = fs_.drives.At(letter);
    int64_t bytes = d.free_bytes;
    // What the layer changes moves its listings or its files on, and so
    // does another file opened: until then, the last answer holds (a file
    // is checked before its author directory and again before its copy).
    if (bytes < 0) {
      bytes = free_space_.FreeBytes(letter, d.root, fs_.cache.Epoch() + files_.Events());
      ahead_->AskFreeSpace(letter, d.root);
    }
    result.real_bytes = bytes;
    result.set_figure = d.free_bytes >= 0;
    if (bytes > INT32_MAX) bytes = INT32_MAX;
    // Split so that the product of the three is the byte count exactly.
    uint32_t n = static_cast<uint32_t>(bytes);
    result.bytes_per_sector = n % 512 == 0 ? 512 : 1;
    n /= result.bytes_per_sector;
    result.sectors_per_cluster = 1;
    while (result.sectors_per_cluster < 64 && n % 2 == 0 && n > 0) {
      result.sectors_per_cluster = static_cast<uint16_t>(result.sectors_per_cluster * 2);
      n /= 2;
    }
    result.free_clusters = n;
    return result;
  }

  int GetCurrentDir(uint8_t drive, Text255* path) override {
    path->Clear();
    char letter = drive == 0 ? fs_.drives.current_drive : static_cast<char>('A' + drive - 1);
    if (drive > 26 || !fs_.drives.Mapped(letter)) return kDosInvalidDrive;
    *path = std::string(1, letter) + ":\\" + fs_.drives.At(letter).current;
    return kDosOk;
  }

  int ChangeDir(std::string_view path) override {
    char letter = 0;
    if (StartsWithDrive(path)) {
      letter = AsciiUpper(path[0]);
      if (!fs_.drives.Mapped(letter)) return kDosPathNotFound;
      // The drive is selected first, and stays selected when the directory
      // part then fails. The current drive, whose directory is the host's
      // working one, is selected already.
      const bool selected =
          letter == fs_.drives.current_drive && !host_cwd_.empty() && path.size() > 2;
      if (!selected) {
        if (int code = SelectDrive(letter)) return code;
      }
      if (path.size() == 2) return kDosOk;
    }
    const ResolvedPath& r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (!r.exists || !r.is_dir) return kDosPathNotFound;
    fs_.drives.At(r.drive).current = r.dos_path.size() > 3 ? r.dos_path.substr(3) : "";
    if (r.drive == fs_.drives.current_drive) return ChangeHostDir(r.host_path);
    return kDosOk;
  }

  int MakeDir(std::string_view path) override {
    const ResolvedPath& r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (r.exists) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->Changed(r.host_dir);
    files_.CloseHeld();
    // Made in the directory reached without a link, never where one leads.
    const int dir_fd = fs_.handles.BorrowStanding(r.host_dir);
    const int made = dir_fd < 0 ? -1 : mkdirat(dir_fd, HostLeafOf(r.host_path), 0777);
    const int err = errno;
    if (made != 0) {
      // Another run may have made it between the lookup and now: the
      // listing is read again, so that it is there for the next question.
      fs_.cache.Changed(r.host_dir);
      return DosCodeFromErrno(err == ENOTDIR ? EEXIST : err, true);
    }
    fs_.cache.Added(r.host_dir, HostLeaf(r.host_path), true);
    return kDosOk;
  }

  int RemoveDir(std::string_view path) override {
    ResolvedPath r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (!r.exists || !r.is_dir) return kDosPathNotFound;  // a file is no directory to remove
    if (r.is_root) return kDosAccessDenied;
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      const HostDrive& d = fs_.drives.At(letter);
      if (d.mapped && letter == r.drive && r.dos_path.substr(3) == d.current) {
        return kDosCurrentDirectory;
      }
    }
    struct stat st;
    if (StatResolved(r, &st) && !(st.st_mode & S_IWUSR)) return kDosAccessDenied;
    // A file being created in it holds it, also one that has no name yet.
    if (files_.CreatingIn(r.host_path)) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->Changed(r.host_dir);
    host_cwd_.clear();  // the directory may be the host's working one
    fs_.handles.ForgetAll();
    files_.CloseHeld();
    if (rmdir(r.host_path.c_str()) != 0) return DosCodeFromErrno(errno, true);
    ForgetHostAttr(st);
    fs_.cache.Removed(r.host_dir, HostLeaf(r.host_path));
    fs_.cache.Changed(r.host_path);  // a new directory of that name starts afresh
    return kDosOk;
  }

  int CheckOwnDir(std::string_view path) override {
    ResolvedPath r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (r.is_root) return kDosAccessDenied;
    return OwnHostDirCode(r.host_path);
  }

  int RemoveTree(std::string_view path) override {
    ResolvedPath r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (r.is_root) return kDosAccessDenied;
    // Nothing current on its drive may lie in it, as for RemoveDir.
    const std::string below = r.dos_path.substr(3);
    const std::string& current = fs_.drives.At(r.drive).current;
    if (current == below || current.rfind(below + "\\", 0) == 0) return kDosCurrentDirectory;
    ForgetWhatWasKnown();
    fs_.handles.ForgetAll();
    files_.ForgetNames();
    files_.CloseHeld();
    host_cwd_.clear();
    int code = RemoveHostTree(r.host_path);
    fs_.cache.Changed(r.host_dir);
    fs_.cache.Changed(r.host_path);
    return code;
  }

  int DeleteFile(std::string_view path) override {
    ResolvedPath r = ResolveEntry(path);
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    if (r.is_dir) return kDosAccessDenied;
    struct stat st;
    if (!StatResolved(r, &st)) return DosCodeFromErrno(errno);
    if (!(st.st_mode & S_IWUSR)) return kDosAccessDenied;
    fs_.Unlearn(r.host_path);
    ahead_->Erased(r.host_dir, HostLeaf(r.host_path));
    files_.OpenPutOff(r.host_path);  // an open handle keeps the file, as in DOS
    files_.CloseHeld();              // a file system may keep or refuse a file still open
    if (unlink(r.host_path.c_str()) != 0) return DosCodeFromErrno(errno, true);
    ForgetHostAttr(st);
    fs_.cache.Removed(r.host_dir, HostLeaf(r.host_path));
    return kDosOk;
  }

  // --- The process --------------------------------------------------------
  Text255 GetEnv(std::string_view name) override {
    if (SameIgnoringAsciiCase(name, "PATH")) {
      return Text255(DosPath());
    }
    return Text255(DosEnvValue(name, utf8_));
  }

  bool HasEnv(std::string_view name) override {
    std::string value;
    return FindHostEnv(name, &value);
  }

  int SuppliedTempBase(Text255* dos_path, std::string* problem) override {
    dos_path->Clear();
    if (temp_letter_ == 0) {
      std::string host_dir;
      if (!PreparePrivateTempBase(&host_dir, problem)) return kDosAccessDenied;
      // A drive of its own keeps the base's DOS path short, however deep
      // the host directory lies.
      for (char letter = 'Y'; letter >= 'D' && temp_letter_ == 0; --letter) {
        if (!fs_.drives.Mapped(letter)) temp_letter_ = letter;
      }
      if (temp_letter_ == 0) {
        *problem = "no drive letter is free for the private temporary directory " + host_dir;
        return kDosAccessDenied;
      }
      HostDrive& d = fs_.drives.At(temp_letter_);
      d.mapped = true;
      d.root = host_dir;
      char real[PATH_MAX];
      d.real_root = realpath(host_dir.c_str(), real) ? real : host_dir;
    }
    *dos_path = std::string(1, temp_letter_) + ":\\";
    return kDosOk;
  }

  int ArgCount() override { return argc_ > 0 ? argc_ - 1 : 0; }

  Text255 Arg(int index) override {
    if (index == 0) return Text255(ProgramPath());
    if (index < 0 || index >= argc_) return Text255();
    return Text255(LocaleToSjis(argv_[index], utf8_));
  }

  int RunProgram(std::string_view program, std::string_view tail,
                 HostNamesake namesake = HostNamesake::kNo) override {
    return Run(program, tail, false, namesake);
  }
  int RunInteractiveProgram(std::string_view program, std::string_view tail) override {
    return Run(program, tail, true, HostNamesake::kYes);
  }
  void NoteWorkDir(std::string_view path) override {
    ResolvedPath r = fs_.Resolve(path);
    const bool usable = !r.error && r.exists && r.is_dir;
    RememberWorkDir(usable ? r.host_path.c_str() : "");
    // What is unpacked there is nobody else's to read, whatever the
    // members' own modes: the directory is this user's alone.
    if (usable) CloseUpOwnDir(r.host_path);
  }

  int ChildExitStatus() override { return child_status_; }

  [[noreturn]] void Exit(int status) override {
    ahead_->Stop();
    files_.DiscardPending();
    out_.Flush(true);
    RestoreTerminalMode();
    ReleaseHostLocks();
    std::exit(status);
  }

  int TakeRunLock(std::string_view path, bool wait) override {
    ResolvedPath r = fs_.Resolve(path);
    if (r.error) return r.error;
    if (r.exists && r.is_dir) return kDosAccessDenied;
    out_.Flush();  // what the run said so far is out before it waits
    const int64_t started = fs_.cache.Clock().RealNs();
    int code = LockHostFile(r.host_path, wait);
    // The run it waited for, like a program the layer runs, may have
    // changed anything meanwhile.
    fs_.cache.Forget(started);
    ForgetWhatWasKnown();
    fs_.handles.ForgetAll();
    if (!r.exists) fs_.cache.Changed(r.host_dir);
    return code;
  }

  // --- The console --------------------------------------------------------
  int WriteStdOut(std::string_view text) override { return out_.Write(text); }
  void FlushStdOut() override { out_.Flush(); }
  int WriteStdErr(std::string_view text) override {
    out_.Flush();
    int code = err_.Write(text);
    err_.Flush();
    return code;
  }
  std::string HostPathOf(std::string_view dos_path) override {
    ResolvedPath r = fs_.Resolve(dos_path);
    if (r.error) return std::string();
    return HostTextForConsole(r.host_path);
  }
  std::string DosPathOfHostPath(std::string_view arg) override {
    std::string host = SjisToLocale(arg, utf8_);
    struct stat st;
    if (host.empty() || host[0] != '/' || stat(host.c_str(), &st) != 0) return std::string();
    std::string dos;
    char real[PATH_MAX];
    if (fs_.HostToDos(host, &dos)) return dos;
    if (realpath(host.c_str(), real) && fs_.HostToDos(real, &dos)) return dos;
    return std::string();
  }
  // --- Host paths of the command line ------------------------------------
  int MountHostPath(std::string_view host_path, Text255* dos_path) override {
    dos_path->Clear();
    std::string host = SjisToLocale(host_path, utf8_);
    if (host.empty()) return kDosPathNotFound;
    if (host[0] != '/') {
      char cwd[PATH_MAX];
      if (!getcwd(cwd, sizeof cwd)) return kDosPathNotFound;
      host = std::string(cwd) + "/" + host;
    }
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    char real[PATH_MAX];
    // "." and ".." name the directory they lead to.
    std::string leaf = HostLeaf(host);
    if ((leaf == "." || leaf == "..") && realpath(host.c_str(), real)) host = real;
    // The drive stands at the directory that holds the last part.
    leaf = HostLeaf(host);
    const std::string dir = host.substr(0, host.size() - leaf.size());
    struct stat st;
    if (!realpath(dir.empty() ? "/" : dir.c_str(), real) || stat(real, &st) != 0 ||
        !S_ISDIR(st.st_mode)) {
      return kDosPathNotFound;
    }
    const char letter = fs_.drives.AddDriveAt(real);
    if (letter == 0) return kDosInvalidDrive;
    std::string dos = std::string(1, letter) + ":\\";
    if (!leaf.empty()) {
      std::string sjis;
      std::optional<HostEntryRef> e;
      if (!HasWildcard(leaf)) e = fs_.cache.FindHost(real, leaf);
      if (e) {
        dos += e->short_name;
      } else if (HostNameToSjis(leaf, &sjis) && (HasWildcard(sjis) || IsValidDosName(sjis))) {
        dos += sjis;  // a pattern, or a name still to be made
      } else {
        return kDosFileNotFound;
      }
    }
    *dos_path = dos;
    return kDosOk;
  }
  bool HostPathExists(std::string_view host_path) override {
    const std::string host = SjisToLocale(host_path, utf8_);
    struct stat st;
    return !host.empty() && lstat(host.c_str(), &st) == 0;
  }
  bool IsLinkEntry(std::string_view path) override {
    ResolvedPath r = ResolveEntry(path);
    return !r.error && r.exists && IsLinkAt(r);
  }
  int GetDirBitAndLink(std::string_view path, bool* is_dir, bool* is_link) override {
    *is_dir = false;
    *is_link = false;
    const ResolvedPath* r;
    struct stat st;
    LinkState link = LinkState::kUnknown;
    if (int code = StatEntry(path, &r, &st, &link)) return code;
    *is_dir = r->is_root || S_ISDIR(st.st_mode);
    *is_link = link == LinkState::kUnknown ? IsLinkBelowRoot(*r) : link == LinkState::kLink;
    return kDosOk;
  }
  // Whether the entry is a link: what its stat saw where that says, a look
  // at it otherwise.
  bool IsLinkAt(const ResolvedPath& r) {
    struct stat st;
    LinkState link = LinkState::kUnknown;
    if (!r.is_root && fs_.StatOf(r, &st, &link) && link != LinkState::kUnknown) {
      return link == LinkState::kLink;
    }
    return IsLinkBelowRoot(r);
  }
  // Whether the entry itself, not what it leads to, is a symbolic link.
  static bool IsLinkBelowRoot(const ResolvedPath& r) {
    struct stat own;
    return !r.is_root && lstat(r.host_path.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
  }

  int IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) override {
    *identity = DosFileIdentity();
    *is_link = false;
    ResolvedPath r = fs_.Resolve(path);
    struct stat st;
    if (r.error || !r.exists || !r.is_dir || stat(r.host_path.c_str(), &st) != 0) {
      return kDosPathNotFound;
    }
    identity->volume = static_cast<uint64_t>(st.st_dev);
    identity->file = static_cast<uint64_t>(st.st_ino);
    *is_link = IsLinkBelowRoot(r);
    return kDosOk;
  }

  uint8_t ReadKey() override {
    out_.Flush();
    return keys_.ReadKey();
  }
  void ConsoleOut(uint8_t byte) override {
    out_.Flush();
    ConsoleOutByte(byte);
  }

  ~HostDos() override {
    out_.Flush(true);
    ReleaseHostLocks();
  }

 private:
  // Create's road for a name that nothing holds: the file is made where
  // no name shows it, in the directory pinned as dir_fd, and takes its
  // name at Close. A directory removed since it was kept takes no file:
  // where the make fails so, the one its path leads to now is asked.
  int CreateNew(const ResolvedPath& r, const std::string& leaf, int dir_fd,
                const CopySource* source, DosHandle* handle) {
    for (int attempt = 0;; ++attempt) {
      // A host name DOS does not see (a FIFO, a socket, a device, a link
      // that leads nowhere) is taken all the same.
      struct stat held;
      if (fstatat(dir_fd, leaf.c_str(), &held, AT_SYMLINK_NOFOLLOW) == 0) {
        // The name is taken after all: the listing is read again.
        fs_.handles.Unpin(dir_fd);
        fs_.cache.Changed(r.host_dir);
        return kDosFileExists;
      }
      if (swept_.insert(r.host_dir).second && SweepLeftoverTargets(r.host_dir) > 0) {
        fs_.cache.Changed(r.host_dir);
      }
      PendingTarget target;
      target.dir = r.host_dir;
      target.dir_fd = dir_fd;
      target.pinned_in = &fs_.handles;
      target.final_leaf = leaf;
      if (source) {
        target.carried_leaf = CarriedHostName(fs_.cache, r.host_dir, DosLeaf(r.dos_path), *source);
      }
      *handle = files_.CreatePending(target, source ? 0600 : 0666, source);
      if (*handle >= 0) break;
      const int open_errno = errno;
      struct stat dir_st;
      const bool stands = fstat(dir_fd, &dir_st) != 0 || dir_st.st_nlink > 0;
      target.CloseDir();
      if (stands || attempt > 0) return DosCodeFromErrno(open_errno, true);
      fs_.handles.Drop(r.host_dir);
      dir_fd = fs_.handles.Pin(r.host_dir);
      if (dir_fd < 0) return DosCodeFromErrno(errno, true);
    }
    // A file with no name leaves the directory as it was.
    if (!files_.PendingOf(*handle)->unnamed) fs_.cache.Unlisted(r.host_dir);
    return kDosOk;
  }

  // A path for a service on one entry: "NAME\" names a directory, so a
  // file or nothing there is no such path.
  // The answer is the layer's own, good until the next path is resolved.
  const ResolvedPath& ResolveEntry(std::string_view path) {
    const ResolvedPath& r = fs_.Resolve(path);
    if (r.error == kDosOk && !r.is_root && !(r.exists && r.is_dir) && EndsInSeparator(path)) {
      return NotFoundAnswer();
    }
    return r;
  }

  // The entry at path, resolved, and its stat: 0, or the code of the
  // services on one entry (GetAttr's).
  int StatEntry(std::string_view path, const ResolvedPath** resolved, struct stat* st,
                LinkState* link = nullptr) {
    const ResolvedPath& r = ResolveEntry(path);
    *resolved = &r;
    if (r.error) return r.error;
    if (!r.exists) return kDosFileNotFound;
    if (!fs_.StatOf(r, st, link)) return DosCodeFromErrno(errno);
    return kDosOk;
  }

  // A line on standard error for an entry that was not opened: what stands
  // under its name is not what a source may be.
  void SayRefused(const std::string& host_path, SourceRefusal refusal) {
    std::string dos;
    if (!fs_.HostToDos(host_path, &dos, true)) dos = "(no DOS path)";
    WriteStdErr("pixo: " + dos + " (" + HostTextForConsole(host_path) + ") " +
                SourceRefusalText(refusal) + "\n");
  }

  // The hit of an entry, where it is there and the mask admits it.
  // known: the entry's stat where the caller has just taken it.
  bool MakeHit(const std::string& host_path, std::string_view short_name, uint8_t mask,
               const struct stat* known, DosSearchHit* hit) {
    struct stat st;
    if (known) {
      st = *known;
    } else if (stat(host_path.c_str(), &st) != 0) {
      return false;
    }
    DosSearchHit h;
    h.name = short_name;
    if (!known) fs_.Learn(host_path, st);
    h.attr = HostAttr(host_path, st);
    if (!DosMaskAdmits(mask, h.attr)) return false;
    h.size = S_ISDIR(st.st_mode)      ? 0
             : st.st_size > INT32_MAX ? INT32_MAX
                                      : static_cast<int32_t>(st.st_size);
    h.date_time = PackDosTime(st.st_mtime);
    *hit = h;
    return true;
  }

  int Run(std::string_view program, std::string_view tail, bool interactive,
          HostNamesake namesake) {
    out_.Flush();
    files_.CloseHeld();  // the program may erase or rename what was read
    const int64_t started = fs_.cache.Clock().RealNs();
    int code = RunHostProgram(fs_, program, tail, utf8_, namesake, interactive, &child_status_);
    fs_.cache.Forget(started);  // what it changed may hide in the tick of a listing
    ForgetWhatWasKnown();       // and what it changed is not known
    fs_.handles.ForgetAll();
    files_.ForgetNames();
    free_space_.Forget();
    return code;
  }

  // Reading ahead (host_read_ahead.h), off where PIXO_READ_AHEAD says 0.
  void StartReadAhead() {
    std::string problem;
    const int in_flight = FilesInFlightFromEnv(std::getenv("PIXO_READ_AHEAD"),
                                               std::thread::hardware_concurrency(), &problem);
    if (!problem.empty()) std::fputs(("pixo: " + problem + "\n").c_str(), stderr);
    ahead_ = std::make_unique<ReadAhead>(in_flight);
  }
  // What was read ahead of the file r names, where it was; the files
  // after it are queued.
  bool TakeReadAhead(const ResolvedPath& r, AheadFile* file) {
    if (!ahead_->On()) return false;  // nothing to take, nothing to queue
    ahead_->PublishChanges(ChangesMade());
    const bool taken = ahead_->Take(r.host_dir, HostLeaf(r.host_path), DosLeaf(r.dos_path), file);
    RefillReadAhead();
    return taken;
  }
  // Everything the layer changed that may change a disk's free space.
  uint64_t ChangesMade() const { return fs_.cache.Epoch() + files_.Changes(); }
  // The free space a worker asked with the file just opened serves as the
  // answer this file's work asks for, where the layer changed nothing since
  // the count the worker saw: it was then asked after the last file's work
  // and before this file's, as the layer would ask it itself.
  void TakeFreeSpaceAnswer(const AheadFreeSpace& answer) {
    if (answer.letter == 0) return;
    const bool unchanged = answer.changes == ChangesMade();
    ahead_->FreeSpaceTaken(unchanged);
    if (!unchanged) return;
    free_space_.Offer(answer.letter, fs_.drives.At(answer.letter).root,
                      fs_.cache.Epoch() + files_.Events(), answer.bytes);
  }
  void RefillReadAhead() {
    const std::string dir = ahead_->WantsListing();
    if (!dir.empty()) ahead_->Refill(fs_.cache.Entries(dir));
  }
  // A file read ahead keeps its descriptor for the next open of it.
  bool KeepReadAhead(DosHandle handle) {
    AheadFile file;
    // Copied before the release drops it, into room kept for it: a close
    // allocates nothing.
    const std::string& path = closing_path_.assign(files_.PathOf(handle));
    if (!files_.Release(handle, &file)) return false;
    ahead_->Keep(path.substr(0, path.rfind('/')), HostLeaf(path), std::move(file));
    return true;
  }

  int SelectDrive(char letter) {
    const HostDrive& d = fs_.drives.At(letter);
    ResolvedPath r = fs_.Resolve(std::string(1, letter) + ":\\" + d.current);
    if (r.error || !r.exists) return kDosPathNotFound;
    if (int code = ChangeHostDir(r.host_path)) return code;
    fs_.drives.current_drive = letter;
    return kDosOk;
  }

  // The host's working directory follows the current directory of the
  // current drive. Only the layer changes it, so it is changed only where
  // it is another.
  int ChangeHostDir(const std::string& host_path) {
    if (host_path == host_cwd_) return kDosOk;
    host_cwd_.clear();
    if (chdir(host_path.c_str()) != 0) return DosCodeFromErrno(errno);
    host_cwd_ = host_path;
    return kDosOk;
  }

  // The current drive is the one holding the host working directory; its
  // current directory is the rest of that path.
  void StartInWorkingDirectory() {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) && fs_.StartIn(cwd)) return;
    // Outside every drive: the first mapped drive at its root.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      if (fs_.drives.Mapped(letter)) {
        SelectDrive(letter);
        return;
      }
    }
  }

  // Host text in the console encoding the DOS side writes in, so that it
  // comes out as it stands on the host: Shift-JIS under a UTF-8 locale, the
  // bytes as they are otherwise. A byte with no Shift-JIS form is shown as
  // \xNN.
  std::string HostTextForConsole(const std::string& host) const {
    if (!utf8_) return host;
    std::string sjis;
    if (Utf8ToSjis(host, &sjis)) return sjis;
    std::string shown;
    for (unsigned char c : host) {
      if (c < 0x80) {
        shown += static_cast<char>(c);
      } else {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", c);
        shown += hex;
      }
    }
    return shown;
  }

  // PATH for the DOS side; the entries it had to leave out are said once.
  std::string DosPath() {
    std::vector<std::string> left_out;
    std::string host = HostProgramFile(argc_ > 0 ? argv_[0] : nullptr);
    std::string value = DosPathValue(fs_, host.substr(0, host.rfind('/')), &left_out);
    if (!left_out.empty() && !path_left_out_said_) {
      path_left_out_said_ = true;
      std::string line = "pixo: PATH holds at most 255 bytes; left out of it:";
      for (const std::string& entry : left_out) line += " " + entry;
      WriteStdErr(line + "\n");
    }
    return value;
  }

  // The logic looks for pixo.def in the directory of the program's path:
  // the program's own path where the pixo.def in use lies beside it,
  // otherwise a program path in the directory of the user's pixo.def.
  std::string ProgramPath() {
    const char* argv0 = argc_ > 0 ? argv_[0] : nullptr;
    std::string program = HostProgramFile(argv0);
    std::string def = PixoDefInUse(program);
    std::string def_dir = def.substr(0, def.rfind('/'));
    std::string dos;
    if (def_dir == program.substr(0, program.rfind('/'))) {
      if (fs_.HostToDos(program, &dos)) return dos;
    } else if (fs_.HostToDos(def_dir.empty() ? "/" : def_dir, &dos)) {
      if (dos.back() != '\\') dos += '\\';
      return dos + "PIXO.EXE";
    }
    // No drive holds it: the logic finds no pixo.def and says so; this says
    // which file it was and why.
    if (!def_unseen_said_ && !program.empty()) {
      def_unseen_said_ = true;
      WriteStdErr("pixo: " + HostTextForConsole(def) +
                  " is the pixo.def in use, but no drive of PIXO_DRIVES holds its directory\n");
    }
    return argv0 ? LocaleToSjis(argv0, utf8_) : std::string();
  }

  int argc_;
  char** argv_;
  bool utf8_;
  HostFs fs_;
  HostFiles files_;
  std::unique_ptr<ReadAhead> ahead_;
  DriveFreeSpace free_space_;
  StdOutWriter out_;
  StdOutWriter err_;
  KeyReader keys_;
  // The directory search in progress.
  struct Search {
    bool single = false;  // hit is the one answer, not given yet
    DosSearchHit hit;
    bool walking = false;     // a wildcard walks the listing of host_dir
    bool names_only = false;  // the hits hold names and directory bits only
    std::string host_dir;
    std::string pattern;
    uint8_t mask = 0;
    bool given_any = false;
    Text<12> last;  // the short name of the last entry matched
  };
  Search search_;
  int child_status_ = 0;
  std::string closing_path_;  // the host path of the handle being closed
  std::set<std::string> swept_;
  std::set<std::string> linked_dirs_said_;  // directories said to lie behind a link
  std::string host_cwd_;  // where the last chdir went; empty when not known  // directories cleared
                          // of leftover temporary files
  char temp_letter_ = 0;  // the drive of the private temporary base, once made
  bool path_left_out_said_ = false;
  bool def_unseen_said_ = false;
};

}  // namespace

std::unique_ptr<Dos> CreateHostDos(int argc, char** argv) {
  return std::make_unique<HostDos>(argc, argv);
}

}  // namespace pixo
