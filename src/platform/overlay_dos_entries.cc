// The dry-run view: the directory search over both layers, attributes,
// files, free space and directories. Every change lands in the store or in
// the view's own books; the lower layer is only read, except inside the
// work directory.
#include <algorithm>

#include "platform/dos_name.h"
#include "platform/overlay_dos.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

std::string Join(const std::string& dir_key, std::string_view name) {
  return dir_key.back() == '\\' ? dir_key + std::string(name) : dir_key + "\\" + std::string(name);
}

}  // namespace

// --- Directory search ----------------------------------------------------

// Every hit of name (a pattern) in dir, as the view shows it, in
// ascending byte order of the names: the order of both layers' searches.
// The code is the search's when there are no hits.
int OverlayDos::CollectHits(const Key& dir, std::string_view name, uint8_t mask,
                            std::vector<DosSearchHit>* hits) {
  hits->clear();
  Where where = Locate(dir);
  if (where == Where::kNone) return kDosPathNotFound;
  const bool own_dir = where == Where::kStore;
  if (own_dir && !store_.IsDir(dir.key)) return kDosPathNotFound;
  int code = kDosFileNotFound;
  DosSearchHit hit;
  if (!own_dir) {
    std::string pattern = Join(dir.path, name);
    if (InWorkDir(dir)) {
      for (code = lower_.FindFirst(pattern, mask, &hit); code == kDosOk;
           code = lower_.FindNext(&hit))
        hits->push_back(hit);
      return hits->empty() ? code : kDosOk;
    }
    // Every entry is asked for: an attribute word the view set decides
    // whether the mask admits it.
    int first = lower_.FindFirst(pattern, kMaskEverything, &hit);
    code = first == kDosOk ? kDosNoMoreFiles : first;
    for (int c = first; c == kDosOk; c = lower_.FindNext(&hit)) {
      std::string entry = Join(dir.key, hit.name.View());
      if (owned_.count(entry) > 0 || erased_.count(entry) > 0) continue;
      auto attr = attrs_.find(entry);
      if (attr != attrs_.end()) hit.attr = attr->second;
      auto time = times_.find(entry);
      if (time != times_.end()) hit.date_time = time->second;
      if (DosMaskAdmits(mask, hit.attr)) hits->push_back(hit);
    }
    if (first != kDosOk && first != kDosFileNotFound && first != kDosNoMoreFiles) return first;
  }
  if (store_.IsDir(dir.key)) {
    std::vector<DosSearchHit> own;
    int c = store_.FindFirst(Join(dir.key, name), mask, &hit);
    if (own_dir) code = c;
    for (; c == kDosOk; c = store_.FindNext(&hit)) {
      // Mirrors of lower directories came with the lower layer's hits.
      if (owned_.count(Join(dir.key, hit.name.View())) > 0) own.push_back(hit);
    }
    hits->insert(hits->end(), own.begin(), own.end());
    std::sort(hits->begin(), hits->end(), [](const DosSearchHit& a, const DosSearchHit& b) {
      return a.name.View() < b.name.View();
    });
  }
  return hits->empty() ? code : kDosOk;
}

int OverlayDos::FindFirst(std::string_view pattern, uint8_t mask, DosSearchHit* hit) {
  hits_.clear();
  next_hit_ = 0;
  // The directory part ends at the last `\`, or at the colon of "X:name".
  size_t split = SjisFindLast(pattern, '\\');
  if (split == std::string_view::npos && pattern.size() >= 2 && pattern[1] == ':') split = 1;
  std::string dir(split == std::string_view::npos ? "" : pattern.substr(0, split + 1));
  std::string_view name = split == std::string_view::npos ? pattern : pattern.substr(split + 1);
  if (dir.empty() || dir.back() == ':') dir += ".";
  int code = CollectHits(MakeKey(dir), name, mask, &hits_);
  if (code != kDosOk) return code;
  return FindNext(hit);
}

int OverlayDos::FindNext(DosSearchHit* hit) {
  if (next_hit_ >= hits_.size()) return kDosNoMoreFiles;
  *hit = hits_[next_hit_++];
  return kDosOk;
}

// --- Attributes ----------------------------------------------------------

int OverlayDos::GetAttr(std::string_view path, uint16_t* attr) {
  return AttrOf(MakeKey(path), attr);
}

int OverlayDos::SetAttr(std::string_view path, uint16_t attr) {
  Key k = MakeKey(path);
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  if (where == Where::kStore) return store_.SetAttr(k.key, attr);
  if (InWorkDir(k)) return lower_.SetAttr(k.path, attr);
  uint16_t now = 0;
  int code = lower_.GetAttr(k.path, &now);
  if (code != kDosOk) return code;
  if (k.parts.empty() || (attr & kAttrVolume) != 0) return kDosAccessDenied;
  if (now & kAttrDirectory) {
    attr = static_cast<uint16_t>(attr | kAttrDirectory);
  } else if (attr & kAttrDirectory) {
    return kDosAccessDenied;
  }
  attrs_[k.key] = attr;
  return kDosOk;
}

// --- Files ---------------------------------------------------------------

int OverlayDos::OpenRead(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Key k = MakeKey(path);
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  DosHandle inner = -1;
  bool in_store = where == Where::kStore;
  int code = in_store ? store_.OpenRead(k.key, &inner) : lower_.OpenRead(k.path, &inner);
  if (code == kDosOk) *handle = AddHandle(in_store, inner, k.key);
  return code;
}

int OverlayDos::Create(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Key k = MakeKey(path);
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
    if (code == kDosOk) *handle = AddHandle(true, inner, k.key);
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
    }
  }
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
  Dos& layer = open->in_store ? static_cast<Dos&>(store_) : lower_;
  return layer.Read(open->inner, buffer, count, done);
}

int OverlayDos::Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  Dos& layer = open->in_store ? static_cast<Dos&>(store_) : lower_;
  return layer.Write(open->inner, buffer, count, done);
}

int OverlayDos::FileSize(DosHandle handle, int32_t* size) {
  *size = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  Dos& layer = open->in_store ? static_cast<Dos&>(store_) : lower_;
  return layer.FileSize(open->inner, size);
}

int OverlayDos::GetFileTime(DosHandle handle, uint32_t* date_time) {
  *date_time = 0;
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.GetFileTime(open->inner, date_time);
  int code = lower_.GetFileTime(open->inner, date_time);
  auto set = times_.find(open->key);
  if (code == kDosOk && set != times_.end()) *date_time = set->second;
  return code;
}

int OverlayDos::SetFileTime(DosHandle handle, uint32_t date_time) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.SetFileTime(open->inner, date_time);
  Key k = MakeKey(open->key);
  if (InWorkDir(k)) return lower_.SetFileTime(open->inner, date_time);
  times_[open->key] = date_time;
  return kDosOk;
}

int OverlayDos::Close(DosHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  OpenFile closed = *open;
  handles_.erase(handle);
  if (!closed.in_store) return lower_.Close(closed.inner);
  int code = store_.Close(closed.inner);
  if (code != kDosOk) ForgetUnplaced(closed);
  return code;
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
  if (!open->in_store) {
    int code = lower_.Discard(open->inner);
    handles_.erase(handle);
    return code;
  }
  OpenFile gone = *open;
  handles_.erase(handle);
  int code = store_.Discard(gone.inner);
  ForgetUnplaced(gone);
  return code;
}

int OverlayDos::SetFileAttr(DosHandle handle, uint16_t attr) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (open->in_store) return store_.SetFileAttr(open->inner, attr);
  if (InWorkDir(MakeKey(open->key))) return lower_.SetFileAttr(open->inner, attr);
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  attrs_[open->key] = attr;
  return kDosOk;
}

int OverlayDos::SyncFile(DosHandle handle) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  // The store is memory: there is no disk to put it on.
  return open->in_store ? store_.SyncFile(open->inner) : lower_.SyncFile(open->inner);
}

int OverlayDos::Identify(DosHandle handle, DosFileIdentity* identity) {
  OpenFile* open = Handle(handle);
  if (open == nullptr) return kDosInvalidHandle;
  if (!open->in_store) return lower_.Identify(open->inner, identity);
  int code = store_.Identify(open->inner, identity);
  // The store's files are no lower layer's: a volume of their own.
  identity->volume = ~uint64_t{0};
  return code;
}

// --- Disks and directories -----------------------------------------------

DosDiskFree OverlayDos::DiskFree(uint8_t drive) {
  DosDiskFree answer = lower_.DiskFree(drive);
  if (answer.sectors_per_cluster == 0xFFFF) return answer;
  char letter = drive == 0 ? CurrentLetter() : static_cast<char>('A' + drive - 1);
  int64_t written = BytesWritten(letter);
  if (written == 0) return answer;
  int64_t bytes =
      int64_t{answer.sectors_per_cluster} * answer.free_clusters * answer.bytes_per_sector;
  bytes = std::max<int64_t>(bytes - written, 0);
  answer.sectors_per_cluster = 1;
  answer.bytes_per_sector = 1;
  answer.free_clusters = static_cast<uint32_t>(bytes);
  return answer;
}

int OverlayDos::GetCurrentDir(uint8_t drive, Text255* path) {
  char letter = drive == 0 ? CurrentLetter() : static_cast<char>('A' + drive - 1);
  auto it = virtual_cwd_.find(letter);
  if (drive <= 26 && it != virtual_cwd_.end()) {
    *path = it->second;
    return kDosOk;
  }
  return lower_.GetCurrentDir(drive, path);
}

int OverlayDos::ChangeDir(std::string_view path) {
  bool names_drive = path.size() >= 2 && path[1] == ':';
  // "X:" alone selects the drive, at the current directory it has.
  if (names_drive && path.size() == 2) return lower_.ChangeDir(path);
  Key k = MakeKey(path);
  Where where = Locate(k);
  if (where == Where::kLower) {
    int code = lower_.ChangeDir(k.path);
    if (code == kDosOk) virtual_cwd_.erase(k.drive);
    return code;
  }
  if (where == Where::kNone || !store_.IsDir(k.key)) return kDosPathNotFound;
  // A directory only the view has: the lower layer selects the drive and
  // keeps its last real directory; the view remembers this one.
  if (names_drive) {
    int code = lower_.ChangeDir(std::string(1, k.drive) + ":");
    if (code != kDosOk) return code;
  }
  virtual_cwd_[k.drive] = k.key;
  return kDosOk;
}

int OverlayDos::MakeDir(std::string_view path) {
  Key k = MakeKey(path);
  if (InWorkDir(k)) return lower_.MakeDir(k.path);
  if (k.parts.empty()) return kDosAccessDenied;
  Where where = Locate(k);
  if (where == Where::kStore) return kDosAccessDenied;
  if (where == Where::kLower) {
    uint16_t attr = 0;
    int code = lower_.GetAttr(k.path, &attr);
    if (code == kDosOk) return kDosAccessDenied;
    if (code != kDosFileNotFound) return code;
  }
  if (!k.valid_name || !IsVisibleDir(k.Parent())) return kDosPathNotFound;
  int code = EnsureStoreDir(k.Parent());
  if (code == kDosOk) code = store_.MakeDir(k.key);
  if (code == kDosOk) owned_.insert(k.key);
  return code;
}

int OverlayDos::RemoveDir(std::string_view path) {
  Key k = MakeKey(path);
  if (InWorkDir(k)) return lower_.RemoveDir(k.path);
  Where where = Locate(k);
  if (where == Where::kNone) return kDosPathNotFound;
  uint16_t attr = 0;
  int code = AttrOf(k, &attr);
  if (code != kDosOk) return code == kDosFileNotFound ? kDosPathNotFound : code;
  if (!(attr & kAttrDirectory) || k.parts.empty()) return kDosAccessDenied;
  if (IsCurrentDir(k)) return kDosCurrentDirectory;
  if (attr & kAttrReadOnly) return kDosAccessDenied;
  std::vector<DosSearchHit> inside;
  CollectHits(k, "*.*", kMaskEverything, &inside);
  if (!inside.empty()) return kDosAccessDenied;
  if (where == Where::kStore) {
    code = store_.RemoveDir(k.key);
    if (code == kDosOk) owned_.erase(k.key);
    return code;
  }
  DropMirror(k);
  erased_.insert(k.key);
  attrs_.erase(k.key);
  return kDosOk;
}

int OverlayDos::DeleteFile(std::string_view path) {
  Key k = MakeKey(path);
  if (InWorkDir(k)) return lower_.DeleteFile(k.path);
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  if (where == Where::kStore) {
    int code = store_.DeleteFile(k.key);
    if (code == kDosOk) owned_.erase(k.key);
    return code;
  }
  uint16_t attr = 0;
  int code = AttrOf(k, &attr);
  if (code != kDosOk) return code;
  if ((attr & kAttrDirectory) || (attr & kAttrReadOnly)) return kDosAccessDenied;
  erased_.insert(k.key);
  attrs_.erase(k.key);
  times_.erase(k.key);
  return kDosOk;
}

}  // namespace pixo
