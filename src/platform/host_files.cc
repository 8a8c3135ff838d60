#include "platform/host_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include "platform/dos.h"
#include "platform/host_attr.h"
#include "platform/host_dir_handles.h"
#include "platform/host_errors.h"
#include "platform/host_open_source.h"
#include "platform/host_signals.h"
#include "platform/host_target.h"

namespace pixo {

namespace {

// The process's umask, read once for the open files: nothing in the layer
// changes it.
mode_t CurrentUmask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

}  // namespace

HostFiles::HostFiles() : umask_(CurrentUmask()) {}

HostFiles::~HostFiles() {
  DropKept(/*close_now=*/true);
  DiscardPending();
  for (auto& [handle, f] : open_) {
    Finish(f, WrittenSinceTime(f));
    close(f.fd);
    ForgetCreatedFile(f.created_slot);
  }
}

int HostFiles::ApplyTime(const Open& f) {
  timespec times[2];
  if (f.source_time) {
    times[0] = times[1] = f.source_mtime;
  } else {
    times[0].tv_sec = times[1].tv_sec = UnpackDosTime(f.date_time);
    times[0].tv_nsec = times[1].tv_nsec = 0;
  }
  return futimens(f.fd, times) == 0 ? kDosOk : DosCodeFromErrno(errno, true);
}

namespace {

bool ModeNotHeld(int err) {
  return err == ENOSYS || err == EPERM || err == ENOTSUP || err == EOPNOTSUPP;
}

}  // namespace

mode_t HostFiles::CopyMode(mode_t source_mode, bool read_only) {
  // The source's bits, not the umask's: a private file stays private.
  // The owner's write bit is the read-only attribute's.
  mode_t mode = source_mode & 0777;
  if (read_only) return mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  return mode | S_IWUSR;
}

int HostFiles::Finish(const Open& f, bool give_time) const {
  int code = kDosOk;
  if (give_time) code = ApplyTime(f);
  if (f.copied) {
    // The source's bits, not the umask's: a private file stays private.
    // The read-only bit is the DOS view's: what was set on this handle,
    // or, where an attribute word was set elsewhere since, what the file
    // shows now; with neither, a new file's, so that a copy given no word
    // (or broken off) stays writable and DOS may still remove it.
    int read_only = f.read_only_set < 0 ? 0 : f.read_only_set;
    struct stat now;
    if (f.attr_changes_seen != attr_changes_ && fstat(f.fd, &now) == 0) {
      read_only = (now.st_mode & S_IWUSR) ? 0 : 1;
    }
    const mode_t mode = CopyMode(f.source_mode, read_only == 1);
    // A file system that holds no modes (FAT, exFAT through FUSE) keeps
    // the copy all the same: what it cannot hold is no fault of the copy.
    // A file made with that mode already needs no call for it.
    const bool has_mode = f.mode_known && f.mode_now == mode;
    if (!has_mode && fchmod(f.fd, mode) != 0 && code == kDosOk && !ModeNotHeld(errno)) {
      code = DosCodeFromErrno(errno, true);
    }
  }
  return code;
}

int HostFiles::AddRead(int fd, const std::string& host_path, const std::string& short_name,
                       const struct stat* known) {
  int handle = next_++;
  // A file opened again (a copy's source after its header) is the same
  // file's work; another file is the next one's.
  if (host_path != last_read_path_) {
    ++other_files_opened_;
    last_read_path_ = host_path;
  }
  Open& f = open_[handle];
  f.fd = fd;
  f.host_path = host_path;
  f.short_name = short_name;
  f.read_only = true;
  f.attr_changes_seen = attr_changes_;
  if (known) {
    f.st = *known;
    f.have_stat = true;
  }
  if (fd < 0) {
    TakeKept(f, known);
  } else {
    DropKept();
  }
  return handle;
}

namespace {

// Whether two stats show one file in one state: the same entry, and
// nothing written or changed between them.
bool SameFileState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

}  // namespace

bool HostFiles::Keep(Open& f) {
  if (!f.read_only || f.ahead || f.fd < 0 || !f.have_stat || f.time_set || f.attr_set ||
      f.attr_changes_seen != attr_changes_) {
    return false;
  }
  DropKept();
  kept_.fd = f.fd;
  kept_.host_path = f.host_path;
  kept_.st = f.st;
  kept_.attr_changes = attr_changes_;
  f.fd = -1;
  return true;
}

void HostFiles::TakeKept(Open& f, const struct stat* known) {
  if (kept_.fd < 0) return;
  if (known == nullptr || kept_.host_path != f.host_path || kept_.attr_changes != attr_changes_ ||
      !SameFileState(kept_.st, *known)) {
    DropKept();
    return;
  }
  // The file the descriptor has read is the one the name shows: its stat
  // is the descriptor's, and it is read from its start by position.
  f.fd = std::exchange(kept_.fd, -1);
  f.st = kept_.st;
  f.have_stat = true;
  f.by_position = true;
  f.attr_changes_seen = attr_changes_;
  kept_.host_path.clear();
}

void HostFiles::DropKept(bool close_now) {
  if (kept_.fd >= 0) {
    // Nothing was written through it: it goes with the batch of read
    // files, unless its name is about to go (an erase, a program run).
    if (close_now) {
      close(kept_.fd);
    } else {
      held_.Hold(kept_.fd);
    }
  }
  kept_.fd = -1;
  kept_.host_path.clear();
}

int HostFiles::AddAhead(AheadFile file, const std::string& host_path,
                        const std::string& short_name) {
  const int handle = AddRead(file.fd, host_path, short_name, &file.st);
  Open& f = open_[handle];
  f.ahead = true;
  f.head = std::move(file.head);
  f.whole = file.whole;
  f.attr_changes_seen = attr_changes_;
  return handle;
}

bool HostFiles::Release(int handle, AheadFile* file) {
  auto it = open_.find(handle);
  if (it == open_.end()) return false;
  Open& f = it->second;
  // What pixo changed of the file since (its time, its bytes, its
  // attributes) is for Close to settle; such a file is opened afresh.
  if (!f.ahead || !f.have_stat || f.time_set || f.attr_changes_seen != attr_changes_) return false;
  file->fd = f.fd;
  file->st = f.st;
  file->head = std::move(f.head);
  file->whole = f.whole;
  const std::string host_path = f.host_path;
  open_.erase(it);
  // As Close does: a time another handle gave the file is remembered only
  // while one of its handles is open.
  const bool other_handles = std::any_of(open_.begin(), open_.end(), [&](const auto& entry) {
    return entry.second.host_path == host_path;
  });
  if (!other_handles) time_given_by_.erase(host_path);
  return true;
}

int HostFiles::ReadAheadFile(Open& f, char* buffer, uint16_t count, uint16_t* done) {
  const off_t held = static_cast<off_t>(f.head.size());
  if (f.at < held) {
    const size_t n = std::min<size_t>(count, static_cast<size_t>(held - f.at));
    std::memcpy(buffer, f.head.data() + f.at, n);
    *done = static_cast<uint16_t>(n);
    f.at += static_cast<off_t>(n);
  }
  if (f.whole && f.at >= held) return kDosOk;  // its end is known: no call finds it
  if (f.at_end) return kDosOk;
  while (*done < count) {
    ssize_t n = pread(f.fd, buffer + *done, count - *done, f.at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *done ? kDosOk : DosCodeFromErrno(errno, false);
    if (n == 0) break;
    *done = static_cast<uint16_t>(*done + n);
    f.at += n;
    // Short of what was asked at or past the size the descriptor showed:
    // the end, as for a plain read, and the next read costs no call.
    if (*done < count && f.have_stat && f.at >= f.st.st_size) {
      f.at_end = true;
      break;
    }
  }
  return kDosOk;
}

const std::string& HostFiles::PathOf(int handle) const {
  static const std::string none;
  auto it = open_.find(handle);
  return it == open_.end() ? none : it->second.host_path;
}

void HostFiles::RenewOpen::operator()(Open& f) const {
  std::string room = std::move(f.host_path);
  room.clear();
  std::destroy_at(&f);
  std::construct_at(&f);
  f.host_path = std::move(room);
}

bool HostFiles::Writes(int handle) const {
  auto it = open_.find(handle);
  return it != open_.end() && (!it->second.read_only || it->second.time_set);
}

int HostFiles::AddCreated(int fd, const std::string& host_path, const CopySource* source) {
  return AddFile(fd, host_path, source, true);
}

int HostFiles::AddFile(int fd, const std::string& host_path, const CopySource* source,
                       bool remembered) {
  int handle = next_++;
  Open& f = open_[handle];
  f.fd = fd;
  f.host_path = host_path;
  if (remembered) f.created_slot = RememberCreatedFile(host_path.c_str());
  f.attr_changes_seen = attr_changes_;
  // An ordinary file of that name was emptied: a change of its bytes, after
  // which a date-time set on another of its handles is set again.
  ++writes_;
  Changed(host_path, true);
  if (source) {
    f.copied = true;
    f.source_mtime = source->st.st_mtim;
    f.source_mode = source->st.st_mode;
  }
  return handle;
}

int HostFiles::CreatePending(PendingTarget target, mode_t mode, const CopySource* source) {
  // An unnamed file leaves nothing behind, whenever the process ends.
  // Nothing can open it before it has a name: a copy is made with the mode
  // it takes at its close, which then needs no call for it where the
  // umask leaves that mode whole.
  const mode_t unnamed_mode = source ? CopyMode(source->st.st_mode, false) : mode;
  int fd = UnnamedTargetsIn(target) ? OpenUnnamedTarget(&target, unnamed_mode) : -1;
  if (fd < 0 && UnnamedTargetsIn(target)) return -1;  // the directory's own failure
  const bool named = fd < 0;
  // A named one is entered in the table that a fatal signal empties
  // before the signal may come.
  if (named) {
    BlockFatalSignals(true);
    fd = OpenPendingTarget(&target, mode);
  }
  const int open_errno = errno;
  int handle = -1;
  if (fd >= 0) {
    handle = AddFile(fd, target.TempPath(), source, named);
    Open& f = open_[handle];
    f.pending = true;
    f.target = std::move(target);
    f.mode_known = true;
    f.mode_now = (named ? mode : unnamed_mode) & ~umask_;
  }
  if (named) BlockFatalSignals(false);
  errno = open_errno;
  return handle;
}

void HostFiles::DropPending(Open& f) {
  if (!f.target.unnamed) unlinkat(f.target.At(), f.target.Name(f.target.temp_leaf).c_str(), 0);
  f.target.CloseDir();
  ForgetCreatedFile(f.created_slot);
}

void HostFiles::DiscardPending() {
  for (auto it = open_.begin(); it != open_.end();) {
    if (!it->second.pending) {
      ++it;
      continue;
    }
    close(it->second.fd);
    DropPending(it->second);
    it = open_.erase(it);
  }
}

int HostFiles::SetAttr(int handle, uint16_t attr) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (attr & (kAttrVolume | kAttrDirectory)) return kDosAccessDenied;
  if (int code = OpenNow(it->second)) return code;
  // The write bits go; the open descriptor keeps writing all the same. A
  // file this handle made under its temporary name has no record to drop
  // until one is given.
  Open& f = it->second;
  const bool never_had_record = f.pending && !f.attr_set;
  f.attr_set = true;
  // A copy being created that keeps the bits of a new file has nothing
  // to record, and its close gives it its mode. A read-only word is put on
  // the file now: an attribute set elsewhere meanwhile makes the close
  // take the read-only bit from what the file shows.
  const bool nothing_to_record =
      never_had_record && f.copied &&
      (attr & (kAttrHidden | kAttrSystem | kAttrArchive | kAttrReadOnly)) == kAttrArchive;
  int code = nothing_to_record ? kDosOk : SetHostAttrOfOpenFile(f.fd, attr, never_had_record);
  if (!nothing_to_record) f.mode_known = false;  // its mode may have moved
  if (code == kDosOk) {
    f.read_only_set = (attr & kAttrReadOnly) ? 1 : 0;
    // Other handles of the file see it as a change; this one holds it.
    ++attr_changes_;
    f.attr_changes_seen = attr_changes_;
  }
  return code;
}

int HostFiles::Sync(int handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  Open& f = it->second;
  // The time goes on the disk with the data it belongs to, as at the
  // close, also for a handle open for reading.
  if (GivesTime(f, handle)) {
    if (int code = ApplyTime(f)) return code;
    f.writes_when_timed = writes_;
    time_given_by_[f.host_path] = handle;
    Changed(f.host_path);
  }
  if (f.read_only) return kDosOk;  // no data of it to put on the disk
  // A file system without the call (some FUSE ones) keeps what cp writes
  // there the same way.
  if (fdatasync(f.fd) != 0 && errno != ENOSYS && errno != EINVAL) {
    return DosCodeFromErrno(errno, true);
  }
  f.synced = true;
  return kDosOk;
}

int HostFiles::Identify(int handle, DosFileIdentity* identity) {
  *identity = DosFileIdentity();
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  const struct stat* st = nullptr;
  if (int code = StatOf(it->second, &st)) return code;
  identity->volume = static_cast<uint64_t>(st->st_dev);
  identity->file = static_cast<uint64_t>(st->st_ino);
  identity->size = static_cast<int64_t>(st->st_size);
  identity->change = ChangeStampOf(*st);
  return kDosOk;
}

int HostFiles::Discard(int handle, PendingTarget* dropped) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (!it->second.pending) return Close(handle);
  Open f = std::move(it->second);
  open_.erase(it);
  close(f.fd);
  if (dropped) *dropped = f.target;
  DropPending(f);
  return kDosOk;
}

bool HostFiles::FindCopySource(CopySource* source) {
  // Handles only grow: the newest is the last.
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    Open& f = it->second;
    if (!f.read_only) continue;
    const struct stat* st = nullptr;
    if (StatOf(f, &st) != kDosOk) return false;
    source->host_path = f.host_path;
    source->short_name = f.short_name;
    source->st = *st;
    return true;
  }
  return false;
}

void HostFiles::UseDirHandles(DirHandles* handles) {
  dir_handles_ = handles;
  if (handles) handles->CloseHeldBeforeOpening(&held_);
}

bool HostFiles::CloseHeldForRoom(int err) {
  if ((err != EMFILE && err != ENFILE) || held_.Held() == 0) return false;
  held_.CloseAll();
  return true;
}

int HostFiles::OpenNow(Open& f) {
  if (f.fd >= 0) return kDosOk;
  SourceRefusal refusal = SourceRefusal::kNone;
  struct stat opened;
  for (int attempt = 0; attempt < 2; ++attempt) {
    f.fd = dir_handles_ ? OpenSourceIn(*dir_handles_, f.host_path.substr(0, f.host_path.rfind('/')),
                                       f.host_path, &opened, &refusal)
                        : OpenSourceFile(AT_FDCWD, f.host_path.c_str(), &opened, &refusal);
    if (f.fd >= 0 || !CloseHeldForRoom(errno)) break;
  }
  if (f.fd < 0) {
    const int err = errno;
    if (refusal != SourceRefusal::kNone) refused_.emplace_back(f.host_path, refusal);
    return DosCodeFromErrno(err);
  }
  // The bytes read now are this file's: what is said of it from here on
  // (its identity, size and time) is its own, from the descriptor's stat,
  // not what was known before.
  f.st = opened;
  f.have_stat = true;
  return kDosOk;
}

std::vector<std::pair<std::string, SourceRefusal>> HostFiles::TakeRefusals() {
  return std::exchange(refused_, {});
}

void HostFiles::ForgetNames() {
  DropKept(/*close_now=*/true);
  for (auto& [handle, f] : open_) f.name_gone = true;
}

bool HostFiles::OpenFileOf(const std::string& host_path, int* fd, struct stat* st) const {
  for (const auto& [handle, f] : open_) {
    if (f.host_path != host_path || !f.read_only || f.fd < 0 || !f.have_stat || f.name_gone ||
        f.time_set || f.attr_set || f.attr_changes_seen != attr_changes_) {
      continue;
    }
    *fd = f.fd;
    *st = f.st;
    return true;
  }
  return false;
}

void HostFiles::OpenPutOff(const std::string& host_path) {
  if (kept_.host_path == host_path) DropKept(/*close_now=*/true);
  for (auto& [handle, f] : open_) {
    if (f.host_path == host_path) f.name_gone = true;
    // A failed open stays put off: the first read then says why.
    if (f.fd < 0 && f.host_path == host_path) OpenNow(f);
  }
}

int HostFiles::Read(int handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (int code = OpenNow(it->second)) return code;
  Open& f = it->second;
  char* p = static_cast<char*>(buffer);
  if (f.ahead || f.by_position) return ReadAheadFile(f, p, count, done);
  if (f.at_end) return kDosOk;
  while (*done < count) {
    ssize_t n = read(f.fd, p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *done ? kDosOk : DosCodeFromErrno(errno, false);
    if (n == 0) break;
    *done = static_cast<uint16_t>(*done + n);
    f.at += n;
    // A regular file (every file the layer opens is one) gives fewer
    // bytes than asked at its end only: the next read would give none,
    // and the caller asks again anyway.
    if (*done < count) break;
  }
  // Short of what was asked, at or past the size the descriptor showed:
  // that read found the end, and the next one is answered without a
  // call. A file that grew meanwhile is read as it was at that read, as
  // it would be had it grown just after; its size no longer matches, so
  // the proof of a move sees it. A short read before that size (some
  // FUSE file systems give them) is no end.
  if (*done < count && f.have_stat && f.at >= f.st.st_size) f.at_end = true;
  return kDosOk;
}

namespace {

// Writes count bytes at fd's position; a full disk stores fewer bytes: a
// short count, no error.
int WriteAll(int fd, const void* buffer, uint16_t count, uint16_t* done) {
  if (count == 0) {
    // A write of no bytes sets the file's end at the current position.
    off_t at = lseek(fd, 0, SEEK_CUR);
    if (at < 0 || ftruncate(fd, at) != 0) return DosCodeFromErrno(errno, true);
    return kDosOk;
  }
  const char* p = static_cast<const char*>(buffer);
  while (*done < count) {
    ssize_t n = write(fd, p + *done, count - *done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (errno == ENOSPC || errno == EFBIG || errno == EDQUOT) return kDosOk;
      return *done ? kDosOk : DosCodeFromErrno(errno, true);
    }
    if (n == 0) break;
    *done = static_cast<uint16_t>(*done + n);
  }
  return kDosOk;
}

}  // namespace

int HostFiles::Write(int handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (it->second.read_only) return kDosAccessDenied;  // opened for reading
  ++writes_;
  int code = WriteAll(it->second.fd, buffer, count, done);
  Changed(it->second.host_path, true);
  return code;
}

void HostFiles::Changed(const std::string& host_path, bool written) {
  // What a handle open for reading keeps of its file is asked afresh once
  // pixo changed the file another way. A date-time set on a handle is what
  // the file reports from then on, while it is open too: a write moved the
  // host time on, so it is set again. A copy sets its time after its last
  // write and pays nothing.
  if (kept_.host_path == host_path) DropKept();
  for (auto& [handle, f] : open_) {
    if (f.host_path != host_path) continue;
    if (f.read_only) f.have_stat = false;
    // Bytes read ahead of a file written since are no longer its own.
    if (written && f.ahead) {
      f.head.clear();
      f.whole = false;
    }
    if (written) f.at_end = false;  // the layer may have written past that end
    if (written && f.time_set && ApplyTime(f) == kDosOk) {
      f.writes_when_timed = writes_;
      time_given_by_[host_path] = handle;
    }
  }
}

int HostFiles::StatOf(Open& f, const struct stat** st) {
  if (!f.have_stat) {
    if (int code = OpenNow(f)) return code;
    if (fstat(f.fd, &f.st) != 0) return DosCodeFromErrno(errno);
    f.have_stat = f.read_only;
  }
  *st = &f.st;
  return kDosOk;
}

int HostFiles::Size(int handle, int32_t* size) {
  *size = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  const struct stat* st = nullptr;
  if (int code = StatOf(it->second, &st)) return code;
  *size = st->st_size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(st->st_size);
  return kDosOk;
}

int HostFiles::GetTime(int handle, uint32_t* date_time) {
  *date_time = 0;
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  if (it->second.time_set) {
    *date_time = it->second.date_time;
    return kDosOk;
  }
  const struct stat* st = nullptr;
  if (int code = StatOf(it->second, &st)) return code;
  *date_time = PackDosTime(st->st_mtime);
  return kDosOk;
}

int HostFiles::SetTime(int handle, uint32_t date_time) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  Open& f = it->second;
  f.time_set = true;
  // A time set counts as a change of the file's time for the other
  // handles: one that set its own earlier sets it again at its close, so
  // that the handle closed last gives the file its time.
  f.writes_when_timed = ++writes_;
  f.date_time = date_time;
  // The source's own DOS date-time stands for the source's exact time:
  // identity compares DOS date-times, which both then give alike.
  f.source_time = f.copied && PackDosTime(f.source_mtime.tv_sec) == date_time;
  // A file opened for reading may not be open on the host yet.
  if (int code = OpenNow(f)) return code;
  int code = ApplyTime(f);
  time_given_by_[f.host_path] = handle;
  Changed(f.host_path);
  return code;
}

int HostFiles::PlaceAndClose(Open& f, int code, PendingTarget* placed) {
  // Only a file that was written and closed without fault takes its name.
  // An unnamed one is given it while it is open, the only way to one; a
  // close that fails after takes the name away again.
  std::string leaf;
  int err = 0;
  if (f.target.unnamed && code == kDosOk) err = PlacePendingTarget(f.target, f.fd, &leaf);
  const bool linked = f.target.unnamed && code == kDosOk && err == 0;
  if (close(f.fd) != 0 && code == kDosOk) {
    code = DosCodeFromErrno(errno, true);
    if (linked) unlinkat(f.target.dir_fd, leaf.c_str(), 0);
  }
  if (!f.target.unnamed && code == kDosOk) err = PlacePendingTarget(f.target, -1, &leaf);
  if (code == kDosOk && err != 0)
    code = err == EEXIST ? kDosFileExists : DosCodeFromErrno(err, true);
  if (code == kDosOk) {
    if (placed) {
      *placed = f.target;
      placed->final_leaf = leaf;
    }
    // The name stands even when the directory cannot be synced.
    if (f.synced) {
      if (int dir_err = SyncDirectory(f.target)) code = DosCodeFromErrno(dir_err, true);
    }
  }
  if (code != kDosOk && !f.target.unnamed && err == 0) {
    // Never placed: what it was written under goes.
    unlinkat(f.target.At(), f.target.Name(f.target.temp_leaf).c_str(), 0);
  }
  f.target.CloseDir();
  ForgetCreatedFile(f.created_slot);
  return code;
}

bool HostFiles::CreatingIn(const std::string& dir) const {
  for (const auto& [handle, f] : open_) {
    if (f.pending && f.target.dir == dir) return true;
  }
  return false;
}

const PendingTarget* HostFiles::PendingOf(int handle) const {
  auto it = open_.find(handle);
  return it != open_.end() && it->second.pending ? &it->second.target : nullptr;
}

bool HostFiles::GivesTime(const Open& f, int handle) const {
  if (!f.time_set) return false;
  auto given = time_given_by_.find(f.host_path);
  return WrittenSinceTime(f) || (given != time_given_by_.end() && given->second != handle);
}

int HostFiles::Close(int handle, PendingTarget* placed) {
  auto it = open_.find(handle);
  if (it == open_.end()) return kDosInvalidHandle;
  // Closed where it stands (nothing of it is moved) and dropped at the end.
  Open& f = it->second;
  // A write after the time was set moved it on again, whichever handle of
  // the file made it, and so did another handle's time: the time set on a
  // handle is the file's at its close, and the handle closed last gives
  // the file its time.
  const bool gives_time = GivesTime(f, handle);
  int code = Finish(f, gives_time);
  // The other handles of the file see the time it has now.
  if (gives_time) Changed(f.host_path);
  auto given = time_given_by_.empty() ? time_given_by_.end() : time_given_by_.find(f.host_path);
  if (given != time_given_by_.end()) {
    if (f.time_set) given->second = handle;
    // Kept only while the file has handles open: a copy's target, alone,
    // drops its entry here.
    bool still_open = false;
    for (const auto& [other_handle, other] : open_) {
      still_open |= other_handle != handle && other.host_path == f.host_path;
    }
    if (!still_open) time_given_by_.erase(given);
  }
  if (f.pending) {
    code = PlaceAndClose(f, code, placed);
  } else if (f.read_only && !f.ahead && f.created_slot < 0) {
    // Nothing was written through it, so its close has nothing to report.
    // It is kept open for its next open (the copy of a file reads it right
    // after its header), or goes with a batch of others.
    const bool kept = code == kDosOk && Keep(f);
    if (!kept && f.fd >= 0) held_.Hold(f.fd);
  } else {
    if (f.fd >= 0 && close(f.fd) != 0 && code == kDosOk) code = DosCodeFromErrno(errno, true);
    ForgetCreatedFile(f.created_slot);
  }
  open_.erase(it);
  return code;
}

}  // namespace pixo
