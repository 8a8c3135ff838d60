// The dry-run view: the directory search over both layers, attributes,
// free space and directories; open files are in overlay_dos_files.cc.
// Every change lands in the store or in the view's own books; the lower
// layer is only read, except inside the work directory.
#include <algorithm>
#include <cstdint>

#include "platform/dos_name.h"
#include "platform/dos_path.h"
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
      std::string entry = Join(dir.key, hit.name.View());
      if (owned_.count(entry) == 0) continue;
      const SharedBytes* shared = SharedOf(entry);
      if (shared != nullptr)
        hit.size = static_cast<int32_t>(std::min<int64_t>(shared->size, INT32_MAX));
      own.push_back(hit);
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
  SearchParts search = SplitSearchPattern(pattern);
  int code = CollectHits(MakeKey(search.dir), search.name, mask, &hits_);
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
  Key k = MakeKey(path);
  if (NamesNoDirectory(k)) {
    *attr = 0;
    return kDosPathNotFound;
  }
  return AttrOf(k, attr);
}

int OverlayDos::SetAttr(std::string_view path, uint16_t attr) {
  Key k = MakeKey(path);
  if (NamesNoDirectory(k)) return kDosPathNotFound;
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  if (where == Where::kStore) return store_.SetAttr(k.key, attr);
  if (InWorkDir(k)) return lower_.SetAttr(k.path, attr);
  uint16_t now = 0;
  int code = lower_.GetAttr(k.path, &now);
  if (code != kDosOk) return code;
  if (k.parts.empty() || (attr & kAttrVolume) != 0) return kDosAccessDenied;
  if (now == kAttrLinkedDir) {
    // A link's word would be its target's, which the host never sets.
    DosFileIdentity id;
    bool is_link = false;
    if (lower_.IdentifyDir(k.path, &id, &is_link) == kDosOk && is_link) return kDosAccessDenied;
  }
  if (now & kAttrDirectory) {
    attr = static_cast<uint16_t>(attr | kAttrDirectory);
  } else if (attr & kAttrDirectory) {
    return kDosAccessDenied;
  }
  attrs_[k.key] = attr;
  return kDosOk;
}

// --- Disks and directories -----------------------------------------------

DosDiskFree OverlayDos::DiskFree(uint8_t drive) {
  DosDiskFree answer = lower_.DiskFree(drive);
  // A set figure stays what it is, as it does when the run writes for real.
  if (answer.sectors_per_cluster == 0xFFFF || answer.set_figure) return answer;
  char letter = drive == 0 ? CurrentLetter() : static_cast<char>('A' + drive - 1);
  int64_t written = BytesWritten(letter);
  if (written == 0) return answer;
  // What the disk would have left, from its real figure where the lower
  // layer knows it: a disk with more than the view shows still shows the
  // most the view can show after a small copy.
  int64_t bytes = answer.real_bytes >= 0 ? answer.real_bytes
                                         : int64_t{answer.sectors_per_cluster} *
                                               answer.free_clusters * answer.bytes_per_sector;
  bytes = std::max<int64_t>(bytes - written, 0);
  answer.real_bytes = bytes;
  answer.sectors_per_cluster = 1;
  answer.bytes_per_sector = 1;
  answer.free_clusters = static_cast<uint32_t>(std::min<int64_t>(bytes, INT32_MAX));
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
  bool names_drive = StartsWithDrive(path);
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
  if (!k.ok) return kDosPathNotFound;  // refused: see MakeKey
  if (k.parts.empty()) return kDosAccessDenied;
  Where where = Locate(k);
  if (where == Where::kStore) return kDosAccessDenied;
  if (where == Where::kLower) {
    uint16_t attr = 0;
    int code = lower_.GetAttr(k.path, &attr);
    if (code == kDosOk || (code == kDosFileNotFound && HeldBelow(k))) return kDosAccessDenied;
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
  if (!(attr & kAttrDirectory)) return kDosPathNotFound;  // a file is no directory to remove
  if (k.parts.empty()) return kDosAccessDenied;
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

// The work directory is the lower layer's own, and so are the lower
// layer's entries; what the view made is the user's by making.
int OverlayDos::CheckOwnDir(std::string_view path) {
  Key k = MakeKey(path);
  if (InWorkDir(k)) return lower_.CheckOwnDir(k.path);
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  uint16_t attr = 0;
  int code = AttrOf(k, &attr);
  if (code != kDosOk) return code == kDosFileNotFound ? MissingCode(k) : code;
  if (!(attr & kAttrDirectory)) return kDosAccessDenied;
  return where == Where::kLower ? lower_.CheckOwnDir(k.path) : kDosOk;
}

// The work directory goes for real. Anything else goes from the view only,
// entry by entry through the view's own operations, so that the view stays
// one consistent DOS.
int OverlayDos::RemoveTree(std::string_view path) {
  Key k = MakeKey(path);
  if (InWorkDir(k)) return lower_.RemoveTree(k.path);
  uint16_t attr = 0;
  int found = Locate(k) == Where::kNone ? kDosFileNotFound : AttrOf(k, &attr);
  if (found != kDosOk) return kDosOk;  // nothing there: nothing to do
  if (!(attr & kAttrDirectory)) return kDosAccessDenied;
  if (k.parts.empty()) return kDosAccessDenied;
  // Nothing current on its drive may lie in it, as for RemoveDir.
  Text255 current;
  if (GetCurrentDir(static_cast<uint8_t>(k.drive - 'A' + 1), &current) == kDosOk) {
    std::string here = MakeKey(current.View()).key;
    if (here == k.key || here.rfind(k.key + "\\", 0) == 0) return kDosCurrentDirectory;
  }
  std::vector<DosSearchHit> inside;
  CollectHits(k, "*.*", kMaskEverything, &inside);
  for (const DosSearchHit& hit : inside) {
    std::string entry = k.path + "\\" + std::string(hit.name.View());
    int code = (hit.attr & kAttrDirectory) ? RemoveTree(entry)
                                           : (SetAttr(entry, kAttrArchive), DeleteFile(entry));
    if (code != kDosOk) return code;
  }
  SetAttr(k.path, kAttrDirectory);
  return RemoveDir(k.path);
}

int OverlayDos::IdentifyEntry(std::string_view path, DosFileIdentity* identity) {
  *identity = DosFileIdentity();
  Key k = MakeKey(path);
  uint16_t attr = 0;
  if (NamesNoDirectory(k)) return kDosPathNotFound;
  if (int code = AttrOf(k, &attr)) return code;
  // A file as its handle tells it, so that what a read gave and what the
  // entry gives compare; a directory as its own layer tells it.
  if (!(attr & kAttrDirectory)) return Dos::IdentifyEntry(path, identity);
  if (Locate(k) == Where::kLower || InWorkDir(k)) return lower_.IdentifyEntry(k.path, identity);
  int code = store_.IdentifyEntry(k.key, identity);
  identity->volume = ~uint64_t{0};
  return code;
}

int OverlayDos::DeleteFile(std::string_view path) {
  Key k = MakeKey(path);
  if (NamesNoDirectory(k)) return kDosPathNotFound;
  if (InWorkDir(k)) return lower_.DeleteFile(k.path);
  Where where = Locate(k);
  if (where == Where::kNone) return MissingCode(k);
  if (where == Where::kStore) {
    int code = store_.DeleteFile(k.key);
    if (code == kDosOk) {
      owned_.erase(k.key);
      ForgetShared(k.key);
    }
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
