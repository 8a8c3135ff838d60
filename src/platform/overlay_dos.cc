// The dry-run view: keys, who answers for an entry, the store's
// directories, and the services that pass straight to the lower layer.
// Search, attributes, files and directories are in overlay_dos_entries.cc.
#include "platform/overlay_dos.h"

#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

// Room the store gives every drive: the store never runs out; what the
// drive really has is the lower layer's to say (DiskFree).
constexpr int64_t kStoreBytes = int64_t{1} << 60;

}  // namespace

bool TakeDryRunSwitch(int* argc, char** argv) {
  int kept = *argc > 0 ? 1 : 0;  // argv[0] is the program
  for (int i = kept; i < *argc; ++i) {
    if (std::string_view(argv[i]) != "--dry-run") argv[kept++] = argv[i];
  }
  bool found = kept < *argc;
  if (found) argv[kept] = nullptr;
  *argc = kept;
  return found;
}

OverlayDos::OverlayDos(Dos& lower) : lower_(lower) {
  store_.SetFreeBytes('C', kStoreBytes);
  // The work directory as start-up derives it: TMP, else PIXOTMP, or the
  // private base the platform supplies when neither is set, with a `\`
  // appended, then "$pixo$". It is resolved against the current directory
  // of this moment, the one start-up resolves it against.
  Text255 base;
  if (lower_.HasEnv("TMP") || lower_.HasEnv("PIXOTMP")) {
    base = lower_.GetEnv("TMP");
    if (base.Empty()) base = lower_.GetEnv("PIXOTMP");
  } else {
    std::string problem;
    if (lower_.SuppliedTempBase(&base, &problem) != kDosOk) base.Clear();
  }
  std::string dir(base.View());
  if (!EndsWithSeparator(dir)) dir += '\\';
  dir += "$pixo$";
  Key work = MakeKey(dir);
  if (work.ok && !work.parts.empty() && work.valid_name) work_dir_ = work.key;
}

OverlayDos::~OverlayDos() {
  for (auto& [handle, open] : handles_) {
    if (!open.in_store) (void)lower_.Close(open.inner);  // a read handle of the host
  }
}

int64_t OverlayDos::BytesInMemory(char letter) {
  int64_t free_bytes = store_.FreeBytes(letter);
  return free_bytes < 0 ? 0 : kStoreBytes - free_bytes;
}

int64_t OverlayDos::BytesWritten(char letter) {
  auto shared = shared_bytes_.find(letter);
  return BytesInMemory(letter) + (shared == shared_bytes_.end() ? 0 : shared->second);
}

// --- Keys ----------------------------------------------------------------

OverlayDos::Key OverlayDos::Key::Parent() const {
  Key parent = *this;
  if (parent.parts.empty()) return parent;
  parent.parts.pop_back();
  parent.valid_name = true;
  parent.trailing_separator = false;
  parent.key = std::string(1, drive) + ":";
  for (const std::string& part : parent.parts) parent.key += "\\" + part;
  if (parent.parts.empty()) parent.key += "\\";
  parent.path = parent.key;
  return parent;
}

OverlayDos::Key OverlayDos::MakeKey(std::string_view path) {
  Key k;
  Text255 full = ExpandPath(*this, path);
  // A full text may have lost its end: such a path is refused, never
  // taken for the shorter one.
  if (full.Length() >= kMaxText || full.Length() < 3) return k;
  char letter = full.bytes[0];
  if (letter < 'A' || letter > 'Z') return k;
  k.ok = true;
  k.drive = letter;
  std::string_view rest = full.View().substr(3);
  k.trailing_separator = EndsWithSeparator(rest);
  if (k.trailing_separator) rest.remove_suffix(1);
  k.path = std::string(full.View().substr(0, 3)) + std::string(rest);
  k.key = std::string(1, letter) + ":";
  ForEachSjisPart(rest, "\\", [&k](std::string_view part) {
    if (part.empty()) return;
    Text<12> name;
    k.valid_name = NormalizeDosName(part, &name);
    k.parts.emplace_back(k.valid_name ? DosUpperName(name.View()).View() : part);
    k.key += "\\" + k.parts.back();
  });
  if (k.parts.empty()) k.key += "\\";
  return k;
}

bool OverlayDos::InWorkDir(const Key& k) const {
  if (work_dir_.empty() || !k.ok) return false;
  if (k.key.size() < work_dir_.size() || k.key.compare(0, work_dir_.size(), work_dir_) != 0) {
    return false;
  }
  return k.key.size() == work_dir_.size() || k.key[work_dir_.size()] == '\\';
}

OverlayDos::Where OverlayDos::Locate(const Key& k) const {
  if (!k.ok) return Where::kNone;  // refused: see MakeKey
  if (InWorkDir(k)) return Where::kLower;
  if (owned_.count(k.key) > 0) return Where::kStore;
  // Below an erased entry, or below a directory the view made, the lower
  // layer shows nothing.
  std::string prefix(1, k.drive);
  prefix += ":";
  for (size_t i = 0; i < k.parts.size(); ++i) {
    prefix += "\\" + k.parts[i];
    if (erased_.count(prefix) > 0) return Where::kNone;
    if (i + 1 < k.parts.size() && owned_.count(prefix) > 0) return Where::kNone;
  }
  return Where::kLower;
}

int OverlayDos::AttrOf(const Key& k, uint16_t* attr) {
  *attr = 0;
  switch (Locate(k)) {
    case Where::kStore:
      return store_.GetAttr(k.key, attr);
    case Where::kNone:
      return MissingCode(k);
    case Where::kLower:
      break;
  }
  int code = lower_.GetAttr(k.path, attr);
  if (code == kDosOk && !InWorkDir(k)) {
    auto set = attrs_.find(k.key);
    if (set != attrs_.end()) *attr = set->second;
  }
  return code;
}

// An entry that is not there: 2 when its directory is, 3 otherwise.
int OverlayDos::MissingCode(const Key& k) {
  if (!k.ok || k.parts.empty()) return kDosPathNotFound;
  return IsVisibleDir(k.Parent()) ? kDosFileNotFound : kDosPathNotFound;
}

// Whether the lower layer holds the name of an entry it does not show (a
// FIFO, a socket, a link that leads nowhere): such a name is taken, for
// the view as for the real run. Asked only where the view shows nothing.
bool OverlayDos::HeldBelow(const Key& k) {
  return !k.parts.empty() && lower_.CheckOwnDir(k.path) != kDosFileNotFound;
}

bool OverlayDos::NamesNoDirectory(const Key& k) {
  return k.ok && k.trailing_separator && !k.parts.empty() && !IsVisibleDir(k);
}

bool OverlayDos::IsVisibleDir(const Key& k) {
  uint16_t attr = 0;
  return AttrOf(k, &attr) == kDosOk && (attr & kAttrDirectory) != 0;
}

bool OverlayDos::IsCurrentDir(const Key& k) {
  Text255 current;
  if (GetCurrentDir(static_cast<uint8_t>(k.drive - 'A' + 1), &current) != kDosOk) return false;
  return MakeKey(current.View()).key == k.key;
}

// Gives the store the directory (and those above it) so that the view can
// make entries in it: a lower directory appears there as a mirror, which
// the view does not own and whose lower entries stay visible.
int OverlayDos::EnsureStoreDir(const Key& dir) {
  if (store_.FreeBytes(dir.drive) < 0) store_.AddDrive(dir.drive, kStoreBytes);
  std::string prefix(1, dir.drive);
  prefix += ":";
  for (const std::string& part : dir.parts) {
    prefix += "\\" + part;
    if (store_.Exists(prefix)) {
      if (!store_.IsDir(prefix)) return kDosPathNotFound;
      continue;
    }
    try {
      store_.AddDir(prefix);
    } catch (const std::invalid_argument&) {
      return kDosPathNotFound;
    }
  }
  return kDosOk;
}

// A lower directory the view hides takes its mirror along.
void OverlayDos::DropMirror(const Key& k) {
  if (owned_.count(k.key) == 0 && store_.IsDir(k.key)) store_.RemoveDir(k.key);
}

// --- Handles -------------------------------------------------------------

DosHandle OverlayDos::AddHandle(bool in_store, DosHandle inner, std::string key) {
  DosHandle handle = next_handle_++;
  OpenFile& open = handles_[handle];
  open.in_store = in_store;
  open.inner = inner;
  open.key = std::move(key);
  return handle;
}

OverlayDos::OpenFile* OverlayDos::Handle(DosHandle handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : &it->second;
}

// --- The process and the console ------------------------------------------

char OverlayDos::CurrentLetter() {
  Text255 current;
  (void)lower_.GetCurrentDir(0, &current);  // empty on failure: C:, as below
  return current.Empty() ? 'C' : current.bytes[0];
}

bool OverlayDos::HasEnv(std::string_view name) {
  return lower_.HasEnv(name);
}

int OverlayDos::SuppliedTempBase(Text255* dos_path, std::string* problem) {
  return lower_.SuppliedTempBase(dos_path, problem);
}

Text255 OverlayDos::GetEnv(std::string_view name) {
  return lower_.GetEnv(name);
}
int OverlayDos::ArgCount() {
  return lower_.ArgCount();
}
Text255 OverlayDos::Arg(int index) {
  return lower_.Arg(index);
}

void OverlayDos::WarnAboutTail(std::string_view program, std::string_view tail) {
  size_t start = 0;
  while (start < tail.size()) {
    size_t end = tail.find(' ', start);
    if (end == std::string_view::npos) end = tail.size();
    std::string_view word = tail.substr(start, end - start);
    start = end + 1;
    if (word.size() < 3 || word[1] != ':') continue;
    Key k = MakeKey(word);
    if (!k.ok || k.parts.empty()) continue;
    Where where = Locate(k);
    std::string line;
    if (where == Where::kStore) {
      line = " exists only in this dry run: ";
    } else if (where == Where::kNone) {
      uint16_t attr = 0;
      if (lower_.GetAttr(k.path, &attr) != kDosOk) continue;
      line = " is erased only in this dry run: ";
    } else {
      continue;
    }
    WriteStdErr("pixo: " + std::string(word) + line + std::string(program) +
                " sees the disk as it is\n");
  }
}

int OverlayDos::RunProgram(std::string_view program, std::string_view tail, HostNamesake namesake) {
  WarnAboutTail(program, tail);
  return lower_.RunProgram(program, tail, namesake);
}

int OverlayDos::RunInteractiveProgram(std::string_view program, std::string_view tail) {
  WarnAboutTail(program, tail);
  return lower_.RunInteractiveProgram(program, tail);
}

void OverlayDos::NoteWorkDir(std::string_view path) {
  // The work directory is passed through: it is real.
  lower_.NoteWorkDir(path);
}

std::string_view OverlayDos::ChangesNote() {
  note_said_ = true;
  return kNote;
}

void OverlayDos::Exit(int status) {
  if (!note_said_) (void)lower_.WriteStdErr(kEndLine);  // a diagnostic, never the run's end
  lower_.Exit(status);
  __builtin_unreachable();  // Exit never returns; the call is virtual
}

int OverlayDos::TakeRunLock(std::string_view path, bool wait) {
  return lower_.TakeRunLock(path, wait);
}
int OverlayDos::WriteStdOut(std::string_view text) {
  return lower_.WriteStdOut(text);
}
void OverlayDos::FlushStdOut() {
  lower_.FlushStdOut();
}
int OverlayDos::WriteStdErr(std::string_view text) {
  return lower_.WriteStdErr(text);
}
std::string OverlayDos::HostPathOf(std::string_view dos_path) {
  return lower_.HostPathOf(dos_path);
}
std::string OverlayDos::DosPathOfHostPath(std::string_view arg) {
  return lower_.DosPathOfHostPath(arg);
}
// The drives of host paths are the lower layer's; a directory the view
// made is told apart from every lower one by a volume of its own.
int OverlayDos::MountHostPath(std::string_view host_path, Text255* dos_path) {
  return lower_.MountHostPath(host_path, dos_path);
}
bool OverlayDos::HostPathExists(std::string_view host_path) {
  return lower_.HostPathExists(host_path);
}
int OverlayDos::IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) {
  Key k = MakeKey(path);
  switch (Locate(k)) {
    case Where::kStore: {
      int code = store_.IdentifyDir(k.key, identity, is_link);
      identity->volume = ~uint64_t{0};
      return code;
    }
    case Where::kLower:
      return lower_.IdentifyDir(k.path, identity, is_link);
    case Where::kNone:
      break;
  }
  *identity = DosFileIdentity();
  *is_link = false;
  return kDosPathNotFound;
}
// What the dry run makes is never a link; what it has not touched is the
// host's.
bool OverlayDos::IsLinkEntry(std::string_view path) {
  Key k = MakeKey(path);
  return Locate(k) == Where::kLower && lower_.IsLinkEntry(k.path);
}
int OverlayDos::ChildExitStatus() {
  return lower_.ChildExitStatus();
}
uint8_t OverlayDos::ReadKey() {
  return lower_.ReadKey();
}
void OverlayDos::ConsoleOut(uint8_t byte) {
  lower_.ConsoleOut(byte);
}

}  // namespace pixo
