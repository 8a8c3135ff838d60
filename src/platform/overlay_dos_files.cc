// The dry-run view: open files. A file the view writes block by block with
// the bytes just read from a lower file (a copy) is not held in memory: it
// shares that file's bytes, which the view never changes, and reads them
// from there. The first block that differs gives the file bytes of its own.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/overlay_dos.h"

namespace pixo {

// --- Shared bytes --------------------------------------------------------

const OverlayDos::SharedBytes* OverlayDos::SharedOf(const std::string& key) const {
  auto it = shared_.find(key);
  return it == shared_.end() ? nullptr : &it->second;
}

void OverlayDos::ForgetShared(const std::string& key) {
  auto it = shared_.find(key);
  if (it == shared_.end()) return;
  shared_bytes_[key[0]] -= it->second.size;
  shared_.erase(it);
}

// The bytes a file being written shared so far become its own, copied
// from the lower file into the store.
int OverlayDos::TakeOwnBytes(OpenFile& open) {
  open.own_bytes = true;
  if (open.same_bytes == 0) return kDosOk;
  DosHandle source = -1;
  int code = lower_.OpenRead(open.same_as, &source);
  char block[16384];
  for (int64_t left = open.same_bytes; code == kDosOk && left > 0;) {
    uint16_t want = static_cast<uint16_t>(std::min<int64_t>(left, sizeof block));
    uint16_t got = 0;
    uint16_t put = 0;
    code = lower_.Read(source, block, want, &got);
    if (code == kDosOk && got == 0) code = kDosReadFault;  // the lower file became shorter
    if (code == kDosOk) code = store_.Write(open.inner, block, got, &put);
    if (code == kDosOk && put < got) code = kDosWriteFault;
    left -= got;
  }
  if (source >= 0) (void)lower_.Close(source);  // only read from; nothing to lose
  open.same_as.clear();
  open.same_bytes = 0;
  return code;
}

// --- Files ---------------------------------------------------------------

int OverlayDos::OpenRead(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Key k = MakeKey(path);
  if (NamesNoDirectory(k)) return kDosPathNotFound;
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  DosHandle inner = -1;
  const SharedBytes* shared = where == Where::kStore ? SharedOf(k.key) : nullptr;
  if (shared != nullptr) {
    int code = lower_.OpenRead(shared->lower_path, &inner);
    if (code != kDosOk) return code;
    *handle = AddHandle(false, inner, k.key);
    handles_[*handle].lower_path = shared->lower_path;
    handles_[*handle].reads_shared = true;
    return kDosOk;
  }
  bool in_store = where == Where::kStore;
  int code = in_store ? store_.OpenRead(k.key, &inner) : lower_.OpenRead(k.path, &inner);
  if (code != kDosOk) return code;
  *handle = AddHandle(in_store, inner, k.key);
  if (!in_store && !InWorkDir(k)) handles_[*handle].lower_path = k.path;
  return kDosOk;
}

int OverlayDos::Create(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Key k = MakeKey(path);
  if (NamesNoDirectory(k)) return kDosPathNotFound;
  DosHandle inner = -1;
  int code;
  if (InWorkDir(k)) {
    code = lower_.Create(k.path, &inner);
    if (code == kDosOk) *handle = AddHandle(false, inner, k.key);
    return code;
  }
  Where where = Locate(k);
  if (where == Where::kStore) {
    code = store_.Create(k.key, &inner);
    if (code == kDosOk) {
      ForgetShared(k.key);
      *handle = AddHandle(true, inner, k.key);
    }
    return code;
  }
  bool replaces_lower = false;
  if (where == Where::kLower) {
    uint16_t attr = 0;
    code = AttrOf(k, &attr);
    if (code == kDosOk) {
      if (k.parts.empty() || (attr & kAttrDirectory) || (attr & kAttrReadOnly)) {
        return kDosAccessDenied;
      }
      replaces_lower = true;
    } else if (code != kDosFileNotFound) {
      return code;
    } else if (HeldBelow(k)) {
      return kDosFileExists;
    }
  }
  if (!k.ok) return kDosPathNotFound;  // refused: see MakeKey
  if (k.parts.empty()) return kDosAccessDenied;
  if (!k.valid_name || !IsVisibleDir(k.Parent())) return kDosPathNotFound;
  code = EnsureStoreDir(k.Parent());
  if (code == kDosOk) code = store_.Create(k.key, &inner);
  if (code != kDosOk) return code;
  // The lower file stays as it is; the view shows the new one over it.
  if (replaces_lower) erased_.insert(k.key);
  attrs_.erase(k.key);
  times_.erase(k.key);
  owned_.insert(k.key);
  *handle = AddHandle(true, inner, k.key);
  handles_[*handle].hides_lower = replaces_lower;
  return kDosOk;
}

int OverlayDos::Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) {
    last_reader_ = -1;
    return store_.Read(open->inner, buffer, count, done);
  }
  if (open->reads_shared) {
    const SharedBytes* shared = SharedOf(open->key);
    int64_t left = shared != nullptr ? shared->size - open->pos : 0;
    count = static_cast<uint16_t>(std::clamp<int64_t>(left, 0, count));
  }
  int code = lower_.Read(open->inner, buffer, count, done);
  if (code != kDosOk || open->lower_path.empty()) {
    last_reader_ = -1;
    return code;
  }
  // What a copy may write next.
  open->last_pos = open->pos;
  open->last_read.assign(static_cast<const char*>(buffer), *done);
  open->pos += *done;
  last_reader_ = handle;
  return code;
}

int OverlayDos::Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (!open->in_store) return lower_.Write(open->inner, buffer, count, done);
  if (!open->own_bytes && count > 0) {
    const OpenFile* reader = Handle(last_reader_);
    if (reader != nullptr && reader->last_pos == open->same_bytes &&
        reader->last_read.size() == count &&
        std::memcmp(reader->last_read.data(), buffer, count) == 0 &&
        (open->same_as.empty() || open->same_as == reader->lower_path)) {
      open->same_as = reader->lower_path;
      open->same_bytes += count;
      *done = count;
      return kDosOk;
    }
    int code = TakeOwnBytes(*open);
    if (code != kDosOk) return code;
  }
  return store_.Write(open->inner, buffer, count, done);
}

// A copy into the view goes block by block, so that its target shares the
// bytes it was given; between two files below the view (the work
// directory's own), the DOS below copies as it can.
DosDataCopy OverlayDos::CopyData(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size,
                                 int64_t count) {
  OpenFile* in = Handle(from);
  OpenFile* out = Handle(to);
  if (in == nullptr || out == nullptr || in->in_store || in->reads_shared || out->in_store) {
    return Dos::CopyData(from, to, buffer, buffer_size, count);
  }
  const DosDataCopy copy = lower_.CopyData(in->inner, out->inner, buffer, buffer_size, count);
  // What the source read is no block a copy into the view may share.
  in->pos += copy.bytes;
  in->last_pos = -1;
  in->last_read.clear();
  last_reader_ = -1;
  return copy;
}

int OverlayDos::FileSize(DosHandle handle, int32_t* size) {
  *size = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store && open->same_bytes > 0) {
    *size = static_cast<int32_t>(std::min<int64_t>(open->same_bytes, INT32_MAX));
    return kDosOk;
  }
  if (open->reads_shared) {
    const SharedBytes* shared = SharedOf(open->key);
    if (shared != nullptr) {
      *size = static_cast<int32_t>(std::min<int64_t>(shared->size, INT32_MAX));
      return kDosOk;
    }
  }
  Dos& layer = open->in_store ? static_cast<Dos&>(store_) : lower_;
  return layer.FileSize(open->inner, size);
}

int OverlayDos::GetFileTime(DosHandle handle, uint32_t* date_time) {
  *date_time = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.GetFileTime(open->inner, date_time);
  // A file sharing a lower file's bytes has a time of its own.
  if (open->reads_shared) {
    *date_time = store_.DateTimeOf(open->key);
    return kDosOk;
  }
  int code = lower_.GetFileTime(open->inner, date_time);
  auto set = times_.find(open->key);
  if (code == kDosOk && set != times_.end()) *date_time = set->second;
  return code;
}

int OverlayDos::SetFileTime(DosHandle handle, uint32_t date_time) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.SetFileTime(open->inner, date_time);
  if (open->reads_shared) {
    DosHandle own = -1;
    int code = store_.OpenRead(open->key, &own);
    if (code == kDosOk) code = store_.SetFileTime(own, date_time);
    if (own >= 0) store_.Close(own);
    return code;
  }
  if (InWorkDir(MakeKey(open->key))) return lower_.SetFileTime(open->inner, date_time);
  times_[open->key] = date_time;
  return kDosOk;
}

int OverlayDos::Close(DosHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  OpenFile closed = std::move(*open);
  handles_.erase(handle);
  if (last_reader_ == handle) last_reader_ = -1;
  if (!closed.in_store) return lower_.Close(closed.inner);
  int code = store_.Close(closed.inner);
  if (code != kDosOk) {
    ForgetUnplaced(closed);
    return code;
  }
  if (!closed.own_bytes && closed.same_bytes > 0) {
    ForgetShared(closed.key);
    shared_[closed.key] = SharedBytes{closed.same_as, closed.same_bytes};
    shared_bytes_[closed.key[0]] += closed.same_bytes;
  }
  return kDosOk;
}

void OverlayDos::ForgetUnplaced(const OpenFile& file) {
  // A file that never got its name leaves the view as it was.
  if (store_.Exists(file.key)) return;
  owned_.erase(file.key);
  if (file.hides_lower) erased_.erase(file.key);
}

int OverlayDos::Discard(DosHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  OpenFile gone = std::move(*open);
  handles_.erase(handle);
  if (last_reader_ == handle) last_reader_ = -1;
  if (!gone.in_store) return lower_.Discard(gone.inner);
  int code = store_.Discard(gone.inner);
  ForgetUnplaced(gone);
  return code;
}

int OverlayDos::SetFileAttr(DosHandle handle, uint16_t attr) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.SetFileAttr(open->inner, attr);
  if (open->reads_shared) return store_.SetAttr(open->key, attr);
  if (InWorkDir(MakeKey(open->key))) return lower_.SetFileAttr(open->inner, attr);
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  attrs_[open->key] = attr;
  return kDosOk;
}

int OverlayDos::SyncFile(DosHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  // The store is memory: there is no disk to put it on; nor is there for
  // a view file read from the lower file whose bytes it shares.
  if (open->in_store) return store_.SyncFile(open->inner);
  return open->reads_shared ? kDosOk : lower_.SyncFile(open->inner);
}

int OverlayDos::Identify(DosHandle handle, DosFileIdentity* identity) {
  *identity = DosFileIdentity();
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (!open->in_store && !open->reads_shared) return lower_.Identify(open->inner, identity);
  // A view file is the store's, also where it shares a lower file's bytes:
  // never the file it was copied from.
  int code;
  if (open->in_store) {
    code = store_.Identify(open->inner, identity);
    if (!open->own_bytes && open->same_bytes > 0) identity->size = open->same_bytes;
  } else {
    DosHandle own = -1;
    code = store_.OpenRead(open->key, &own);
    if (code == kDosOk) code = store_.Identify(own, identity);
    if (own >= 0) store_.Close(own);
    const SharedBytes* shared = SharedOf(open->key);
    if (shared != nullptr) identity->size = shared->size;
  }
  // The store's files are no lower layer's: a volume of their own.
  identity->volume = ~uint64_t{0};
  return code;
}

}  // namespace pixo
