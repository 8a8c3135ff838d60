// The in-memory DOS: directory search, attributes, file handles, free space
// and directories, with the refusals DOS makes.
#include <algorithm>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/memory_dos.h"
#include "platform/memory_dos_impl.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// The code for an entry that is not there: 3 when the way to it is missing,
// 2 when only the entry is.
// A name that is no DOS name cannot be there: 3, as for the way to it.
int MissingCode(const Located& at) {
  if (at.code != kDosOk) return at.code;
  return at.valid_name ? kDosFileNotFound : kDosPathNotFound;
}

// True when the directory at `at` is the current directory of its drive.
bool IsCurrentDir(const Located& at) {
  return at.disk->current == at.keys;
}

// The date-time of node after a change of its bytes: the one set on a
// handle of it still open (the newest handle's, where several set one),
// else the clock's, which is the fixed default here; a time that a closed
// handle gave the file does not outlast a change.
void StampChange(const std::map<DosHandle, MemoryHandle>& handles, MemoryNode* node) {
  node->date_time = kMemoryDosDefaultTime;
  for (const auto& [handle, open] : handles) {
    if (open.time_set && open.node.get() == node) node->date_time = open.date_time;
  }
}

}  // namespace

// --- Directory search ----------------------------------------------------

int MemoryDos::FindFirst(std::string_view pattern, uint8_t mask, DosSearchHit* hit) {
  impl_->search_hits.clear();
  impl_->search_next = 0;
  ParsedPath parsed = impl_->Parse(pattern);
  std::string name_pattern;
  // Only a name the pattern itself ends in is searched for: "", "C:", "."
  // and ".." name a directory (its own entry is no hit), as on the host.
  std::string_view last = pattern;
  if (StartsWithDrive(last)) last.remove_prefix(2);
  size_t cut = SjisFindLastOf(last, "\\/");
  if (cut != std::string_view::npos) last.remove_prefix(cut + 1);
  const bool names_entry = !last.empty() && last != "." && last != "..";
  if (names_entry && !parsed.trailing_separator && !parsed.parts.empty()) {
    name_pattern = CutDosPattern(parsed.parts.back());
    parsed.parts.pop_back();
  }
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.node == nullptr || !at.node->IsDir()) return kDosPathNotFound;
  if (!name_pattern.empty()) {
    for (const auto& [key, child] : at.node->children) {
      if (!DosWildcardMatch(name_pattern, key) || !DosMaskAdmits(mask, child->attr)) continue;
      DosSearchHit found;
      found.name = key;
      found.attr = child->attr;
      found.size = child->IsDir() ? 0 : static_cast<int32_t>(child->contents.size());
      found.date_time = child->date_time;
      impl_->search_hits.push_back(found);
    }
  }
  return FindNext(hit);  // kDosNoMoreFiles when nothing matched
}

int MemoryDos::FindNext(DosSearchHit* hit) {
  if (impl_->search_next >= impl_->search_hits.size()) return kDosNoMoreFiles;
  *hit = impl_->search_hits[impl_->search_next++];
  return kDosOk;
}

// --- Attributes ----------------------------------------------------------

int MemoryDos::GetAttr(std::string_view path, uint16_t* attr) {
  *attr = 0;
  Located at = impl_->Locate(path);
  if (at.node == nullptr) return MissingCode(at);
  auto fault = impl_->attr_faults.find(Impl::FullKey(at));
  if (fault != impl_->attr_faults.end()) return fault->second;
  *attr = at.node->attr;
  if (impl_->IsLinkedDir(at)) *attr = kAttrLinkedDir;
  return kDosOk;
}

int MemoryDos::SetAttr(std::string_view path, uint16_t attr) {
  Located at = impl_->Locate(path);
  if (at.node == nullptr) return MissingCode(at);
  if (at.parent == nullptr) return kDosAccessDenied;    // the root has no attribute word
  if (impl_->IsLinkedDir(at)) return kDosAccessDenied;  // its word is its target's
  // The directory and volume bits are no attributes one sets.
  if ((attr & kAttrVolume) != 0) return kDosAccessDenied;
  if (at.node->IsDir()) {
    at.node->attr = static_cast<uint16_t>(attr | kAttrDirectory);
  } else {
    if ((attr & kAttrDirectory) != 0) return kDosAccessDenied;
    at.node->attr = attr;
  }
  return kDosOk;
}

// --- Files ---------------------------------------------------------------

int MemoryDos::OpenRead(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Located at = impl_->Locate(path);
  if (at.node == nullptr) return MissingCode(at);
  if (at.node->IsDir()) return kDosAccessDenied;
  MemoryHandle open;
  open.node = at.node;
  open.drive = at.drive;
  open.key = Impl::FullKey(at);
  *handle = impl_->next_handle++;
  impl_->handles[*handle] = std::move(open);
  return kDosOk;
}

int MemoryDos::Create(std::string_view path, DosHandle* handle) {
  *handle = -1;
  Located at = impl_->Locate(path);
  if (at.code != kDosOk) return at.code;
  if (!at.valid_name) return kDosPathNotFound;
  if (at.parent == nullptr) return kDosAccessDenied;  // the root itself
  if (at.node != nullptr) {
    if (at.node->IsDir() || (at.node->attr & kAttrReadOnly) != 0) return kDosAccessDenied;
    at.disk->free_bytes += static_cast<int64_t>(at.node->contents.size());
    at.node->contents.clear();
    at.node->attr = kAttrArchive;
    at.node->is_program = false;
    at.node->effect = nullptr;
    // Emptied, it is still the file whose other handles set a date-time.
    StampChange(impl_->handles, at.node.get());
  }
  MemoryHandle open;
  if (at.node == nullptr) {
    // A new name shows the file only once Close has completed it.
    at.node = std::make_shared<MemoryNode>();
    at.node->name = at.name;
    open.pending_parent = at.parent;
    open.pending_key = at.keys.back();
  }
  open.node = at.node;
  open.drive = at.drive;
  open.key = Impl::FullKey(at);
  open.writable = true;
  *handle = impl_->next_handle++;
  impl_->handles[*handle] = std::move(open);
  return kDosOk;
}

int MemoryDos::Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  MemoryHandle& open = it->second;
  auto fault = impl_->read_faults.find(open.key);
  if (fault != impl_->read_faults.end() && open.pos >= static_cast<size_t>(fault->second.after)) {
    int code = fault->second.code;
    impl_->read_faults.erase(fault);  // one read fails, as the set-up asked
    return code;
  }
  const std::string& bytes = open.node->contents;
  size_t n = open.pos < bytes.size() ? std::min<size_t>(count, bytes.size() - open.pos) : 0;
  if (n > 0) std::memcpy(buffer, bytes.data() + open.pos, n);
  open.pos += n;
  *done = static_cast<uint16_t>(n);
  return kDosOk;
}

int MemoryDos::Write(DosHandle handle, const void* buffer, uint16_t count, uint16_t* done) {
  *done = 0;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  MemoryHandle& open = it->second;
  if (!open.writable) return kDosAccessDenied;
  MemoryDrive* disk = impl_->Drive(open.drive);
  std::string& bytes = open.node->contents;
  if (count == 0) {
    // A write of no bytes sets the file's end at the current position:
    // it cuts the file there, or lengthens it with zeros where another
    // handle emptied it meanwhile.
    disk->free_bytes += static_cast<int64_t>(bytes.size()) - static_cast<int64_t>(open.pos);
    bytes.resize(open.pos);
    StampChange(impl_->handles, open.node.get());
    return kDosOk;
  }

  // Overwriting costs nothing; only the growth must fit in the free bytes.
  int64_t overlap = open.pos < bytes.size() ? static_cast<int64_t>(bytes.size() - open.pos) : 0;
  int64_t growth_room = std::max<int64_t>(disk->free_bytes, 0);
  int64_t n = std::min<int64_t>(count, overlap + growth_room);
  int result = kDosOk;
  if (disk->write_fault && n > disk->write_budget) {
    n = disk->write_budget;
    result = disk->write_code;
  }
  if (disk->write_fault) disk->write_budget -= n;

  size_t end = open.pos + static_cast<size_t>(n);
  if (end > bytes.size()) {
    disk->free_bytes -= static_cast<int64_t>(end - bytes.size());
    bytes.resize(end);
  }
  if (n > 0) std::memcpy(bytes.data() + open.pos, buffer, static_cast<size_t>(n));
  open.pos = end;
  *done = static_cast<uint16_t>(n);
  if (n > 0) StampChange(impl_->handles, open.node.get());  // a full disk changed nothing
  return result;
}

int MemoryDos::FileSize(DosHandle handle, int32_t* size) {
  *size = 0;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  *size = static_cast<int32_t>(it->second.node->contents.size());
  return kDosOk;
}

int MemoryDos::GetFileTime(DosHandle handle, uint32_t* date_time) {
  *date_time = 0;
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  // A handle that set a date-time reports its own, as DOS keeps one for
  // each open handle, whatever another handle of the file set or closed
  // with since.
  *date_time = it->second.time_set ? it->second.date_time : it->second.node->date_time;
  return kDosOk;
}

int MemoryDos::SetFileTime(DosHandle handle, uint32_t date_time) {
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  it->second.node->date_time = date_time;
  it->second.time_set = true;
  it->second.date_time = date_time;
  return kDosOk;
}

int MemoryDos::Close(DosHandle handle) {
  MemoryHandle open;
  if (!impl_->TakeHandle(handle, &open)) return kDosInvalidHandle;
  if (open.time_set) open.node->date_time = open.date_time;
  if (open.pending_parent == nullptr) return kDosOk;
  auto& children = open.pending_parent->children;
  if (children.count(open.pending_key) != 0) {
    // The name was taken meanwhile: nothing is put over it.
    impl_->DropPending(open);
    return kDosFileExists;
  }
  children[open.pending_key] = open.node;
  return kDosOk;
}

int MemoryDos::Discard(DosHandle handle) {
  MemoryHandle open;
  if (!impl_->TakeHandle(handle, &open)) return kDosInvalidHandle;
  if (open.pending_parent != nullptr) {
    impl_->DropPending(open);
  } else if (open.time_set) {
    // A file that had its name already is only closed, as Close would:
    // the time set on the handle is the file's.
    open.node->date_time = open.date_time;
  }
  return kDosOk;
}

int MemoryDos::SetFileAttr(DosHandle handle, uint16_t attr) {
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  if ((attr & (kAttrVolume | kAttrDirectory)) != 0) return kDosAccessDenied;
  it->second.node->attr = attr;
  return kDosOk;
}

int MemoryDos::SyncFile(DosHandle handle) {
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  // The time set on the handle goes on the disk with its data, as at its
  // close.
  if (it->second.time_set) it->second.node->date_time = it->second.date_time;
  ++impl_->sync_count;
  return kDosOk;
}

int MemoryDos::Identify(DosHandle handle, DosFileIdentity* identity) {
  *identity = DosFileIdentity();
  auto it = impl_->handles.find(handle);
  if (it == impl_->handles.end()) return kDosInvalidHandle;
  // One volume; the node is the file, whichever path led to it.
  identity->file = it->second.node->serial;
  identity->size = static_cast<int64_t>(it->second.node->contents.size());
  return kDosOk;
}

int MemoryDos::IdentifyEntry(std::string_view path, DosFileIdentity* identity) {
  *identity = DosFileIdentity();
  Located at = impl_->Locate(path);
  if (at.node == nullptr) return MissingCode(at);
  identity->file = at.node->serial;
  identity->size = at.node->IsDir() ? 0 : static_cast<int64_t>(at.node->contents.size());
  return kDosOk;
}

// --- Disks and directories -----------------------------------------------

DosDiskFree MemoryDos::DiskFree(uint8_t drive) {
  DosDiskFree answer;
  char letter = drive == 0 ? impl_->current_drive : static_cast<char>('A' + drive - 1);
  MemoryDrive* disk = drive <= 26 ? impl_->Drive(letter) : nullptr;
  if (disk == nullptr) return answer;  // 0xFFFF: an invalid drive
  answer.sectors_per_cluster = 1;
  answer.bytes_per_sector = 1;
  answer.free_clusters =
      static_cast<uint32_t>(std::clamp<int64_t>(disk->free_bytes, 0, int64_t{2147483647}));
  answer.real_bytes = std::max<int64_t>(disk->free_bytes, 0);
  return answer;
}

int MemoryDos::GetCurrentDir(uint8_t drive, Text255* path) {
  path->Clear();
  char letter = drive == 0 ? impl_->current_drive : static_cast<char>('A' + drive - 1);
  if (drive > 26 || impl_->Drive(letter) == nullptr) return kDosInvalidDrive;
  *path = CurrentDirOf(letter);
  return kDosOk;
}

int MemoryDos::ChangeDir(std::string_view path) {
  ParsedPath parsed = impl_->Parse(path);
  bool names_drive = StartsWithDrive(path);
  // The drive is selected first and stays selected when the directory part
  // then fails.
  if (names_drive && parsed.code == kDosOk) impl_->current_drive = parsed.drive;
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.node == nullptr || !at.node->IsDir()) return kDosPathNotFound;
  at.disk->current = at.keys;
  return kDosOk;
}

int MemoryDos::MakeDir(std::string_view path) {
  ParsedPath parsed = impl_->Parse(path);
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.parent == nullptr || at.node != nullptr) return kDosAccessDenied;
  if (!at.valid_name) return kDosPathNotFound;
  auto dir = std::make_shared<MemoryNode>();
  dir->name = at.name;
  dir->attr = kAttrDirectory;
  at.parent->children[at.keys.back()] = dir;
  return kDosOk;
}

int MemoryDos::RemoveDir(std::string_view path) {
  ParsedPath parsed = impl_->Parse(path);
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.node == nullptr || !at.node->IsDir()) return kDosPathNotFound;  // a file too
  if (at.parent == nullptr) return kDosAccessDenied;                     // the root
  if (IsCurrentDir(at)) return kDosCurrentDirectory;
  if ((at.node->attr & kAttrReadOnly) != 0 || !at.node->children.empty()) {
    return kDosAccessDenied;
  }
  // A file being created in it counts, though it shows no name until Close.
  for (const auto& [handle, open] : impl_->handles) {
    if (open.pending_parent == at.node) return kDosAccessDenied;
  }
  at.parent->children.erase(at.keys.back());
  return kDosOk;
}

int MemoryDos::DeleteFile(std::string_view path) {
  Located at = impl_->Locate(path);
  if (at.node == nullptr) return MissingCode(at);
  if (at.node->IsDir() || (at.node->attr & kAttrReadOnly) != 0) return kDosAccessDenied;
  at.disk->free_bytes += static_cast<int64_t>(at.node->contents.size());
  at.parent->children.erase(at.keys.back());
  return kDosOk;
}

int MemoryDos::CheckOwnDir(std::string_view path) {
  ParsedPath parsed = impl_->Parse(path);
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.node == nullptr) return kDosFileNotFound;
  if (!at.node->IsDir() || at.node->not_own) return kDosAccessDenied;
  return kDosOk;
}

namespace {

int64_t BytesBelow(const MemoryNode& node) {
  int64_t bytes = static_cast<int64_t>(node.contents.size());
  for (const auto& [key, child] : node.children) bytes += BytesBelow(*child);
  return bytes;
}

}  // namespace

int MemoryDos::RemoveTree(std::string_view path) {
  ParsedPath parsed = impl_->Parse(path);
  parsed.trailing_separator = false;
  Located at = impl_->LocateParsed(parsed);
  if (at.code != kDosOk) return at.code;
  if (at.node == nullptr) return kDosOk;
  if (at.parent == nullptr) return kDosAccessDenied;
  // Nothing current on its drive may lie in it, as for RemoveDir.
  const std::vector<std::string>& current = at.disk->current;
  if (current.size() >= at.keys.size() &&
      std::equal(at.keys.begin(), at.keys.end(), current.begin())) {
    return kDosCurrentDirectory;
  }
  // A link goes as a link: what it leads to is not below it here.
  if (!at.node->not_own) at.disk->free_bytes += BytesBelow(*at.node);
  at.parent->children.erase(at.keys.back());
  return kDosOk;
}

}  // namespace pixo
