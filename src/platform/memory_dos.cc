// The in-memory DOS: drives, path resolution, the set-up helpers and the
// inspection of the outcome. Files and directories are in
// memory_dos_files.cc, the process and the console in memory_dos_process.cc.
#include "platform/memory_dos.h"

#include <stdexcept>

#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/memory_dos_impl.h"
#include "platform/sjis.h"

namespace pixo {

// The key under which directory entries and environment names are stored and looked up, so that
// "cat.mag" and "CAT.MAG" meet at one entry.
std::string MemoryKey(std::string_view name) {
  return std::string(DosUpperName(name).View());
}

namespace {

// Splits at `\` and single-byte `/`; a separator byte that is the second
// byte of a double-byte character belongs to that character.
std::vector<std::string> SplitComponents(std::string_view rest, bool* trailing) {
  // "A\B\" gives A and B with *trailing true; "A\B" gives the same parts with it false. Adjacent
  // separators yield an empty part, which Parse skips.
  std::vector<std::string> parts;
  size_t start = 0;
  *trailing = false;
  for (SjisChar c : SjisChars(rest)) {
    if (!c.Is('\\') && !c.Is('/')) continue;
    parts.emplace_back(rest.substr(start, c.pos - start));
    start = c.pos + 1;
    *trailing = c.pos + 1 == rest.size();
  }
  if (start < rest.size()) parts.emplace_back(rest.substr(start));
  return parts;
}

}  // namespace

// Null for a drive that is not there. Drives are stored under the upper-case letter, so 'c' finds
// C:.
MemoryDrive* MemoryDos::Impl::Drive(char letter) {
  auto it = drives.find(AsciiUpper(letter));
  return it == drives.end() ? nullptr : &it->second;
}

// Works on the text and the drive's current directory alone; whether the parts exist is for
// LocateParsed to find out. With D: standing in PICS, "D:A\..\B" starts from PICS, adds A, drops
// it again and ends as PICS, B.
ParsedPath MemoryDos::Impl::Parse(std::string_view path) {
  ParsedPath parsed;
  parsed.drive = current_drive;
  if (StartsWithDrive(path)) {
    if (!IsAsciiLetter(path[0])) {
      parsed.code = kDosPathNotFound;
      return parsed;
    }
    parsed.drive = AsciiUpper(path[0]);
    path.remove_prefix(2);
  }
  MemoryDrive* disk = Drive(parsed.drive);
  if (disk == nullptr) {
    parsed.code = kDosPathNotFound;
    return parsed;
  }
  bool absolute = !path.empty() && (path[0] == '\\' || path[0] == '/');
  // Without its leading separator "\" becomes empty, so the root comes out as no parts and no
  // trailing separator.
  if (absolute) path.remove_prefix(1);
  if (!absolute) parsed.parts = disk->current;
  for (std::string& part : SplitComponents(path, &parsed.trailing_separator)) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (!parsed.parts.empty()) parsed.parts.pop_back();  // never above the root
      continue;
    }
    parsed.parts.push_back(std::move(part));
  }
  return parsed;
}

// Every part but the last must be an existing directory. A missing last part is no error: the code
// stays kDosOk with node null and parent set, which is how callers learn where a new entry would
// go. The root has a node but no parent.
Located MemoryDos::Impl::LocateParsed(const ParsedPath& parsed) {
  Located at;
  at.code = parsed.code;
  at.drive = parsed.drive;
  if (at.code != kDosOk) return at;
  at.disk = Drive(parsed.drive);
  std::shared_ptr<MemoryNode> dir = at.disk->root;
  if (parsed.parts.empty()) {
    at.node = dir;
    return at;
  }
  for (size_t i = 0; i + 1 < parsed.parts.size(); ++i) {
    Text<12> name;
    // A part that is no DOS name is treated like one that is not there.
    auto it = NormalizeDosName(parsed.parts[i], &name) ? dir->children.find(MemoryKey(name.View()))
                                                       : dir->children.end();
    if (it == dir->children.end() || !it->second->IsDir()) {
      at.code = kDosPathNotFound;
      return at;
    }
    at.keys.push_back(it->first);
    dir = it->second;
  }
  at.parent = dir;
  Text<12> name;
  // With an invalid last name no key is added for it, so callers must check valid_name before they
  // take keys.back() as the key of the entry.
  at.valid_name = NormalizeDosName(parsed.parts.back(), &name);
  at.name = std::string(name.View());
  if (at.valid_name) {
    at.keys.push_back(MemoryKey(at.name));
    auto it = dir->children.find(at.keys.back());
    if (it != dir->children.end()) at.node = it->second;
  }
  // "DIR\" names a directory; a file or nothing there means no such path.
  if (parsed.trailing_separator && (at.node == nullptr || !at.node->IsDir())) {
    at.code = kDosPathNotFound;
    at.node = nullptr;
  }
  return at;
}

Located MemoryDos::Impl::Locate(std::string_view path) {
  return LocateParsed(Parse(path));
}

// One spelling for each path, used to index run results, faults and links: "c:\bin\lha.exe"
// becomes "C:\BIN\LHA.EXE" and the root "C:\". It describes the path and not the node, so an entry
// reached through a link has another key there.
std::string MemoryDos::Impl::FullKey(const Located& at) {
  std::string key(1, at.drive);
  key += ":";
  for (const std::string& part : at.keys) key += "\\" + part;
  if (at.keys.empty()) key += "\\";
  return key;
}

std::shared_ptr<MemoryNode> MemoryDos::Impl::MakeDirs(std::string_view path, uint16_t attr) {
  ParsedPath parsed = Parse(path);
  // A drive is made only when the path names it by letter; a relative path on a missing current
  // drive throws below. The path is parsed again because the first attempt stopped before
  // collecting any parts.
  if (parsed.code != kDosOk && StartsWithDrive(path) && IsAsciiLetter(path[0])) {
    MemoryDrive& disk = drives[AsciiUpper(path[0])];
    disk.root = std::make_shared<MemoryNode>();
    disk.root->attr = kAttrDirectory;
    disk.free_bytes = int64_t{1} << 30;
    parsed = Parse(path);
  }
  if (parsed.code != kDosOk) throw std::invalid_argument("no such drive: " + std::string(path));
  std::shared_ptr<MemoryNode> dir = Drive(parsed.drive)->root;
  for (size_t i = 0; i < parsed.parts.size(); ++i) {
    Text<12> name;
    if (!NormalizeDosName(parsed.parts[i], &name)) {
      throw std::invalid_argument("no DOS name: " + parsed.parts[i]);
    }
    // A reference to the slot in the map, which is created empty when the name is new and filled
    // just below.
    std::shared_ptr<MemoryNode>& child = dir->children[MemoryKey(name.View())];
    if (child == nullptr) {
      child = std::make_shared<MemoryNode>();
      child->name = std::string(name.View());
      // Only the last new directory gets attr. For "C:\A\B" with 0x12, A gets 0x10 and B 0x12;
      // directories already there keep what they have.
      child->attr = i + 1 == parsed.parts.size() ? attr : uint16_t{kAttrDirectory};
    } else if (!child->IsDir()) {
      throw std::invalid_argument("a file stands in the way: " + std::string(path));
    }
    dir = child;
  }
  return dir;
}

// Moves the open file out of the table, so the handle is invalid from here on. An unknown handle
// gives false and leaves *open untouched.
bool MemoryDos::Impl::TakeHandle(DosHandle handle, MemoryHandle* open) {
  auto it = handles.find(handle);
  if (it == handles.end()) return false;
  *open = std::move(it->second);
  handles.erase(it);
  return true;
}

// Credits the drive with the full length of the contents. The drive must still exist, as the
// pointer is not checked.
void MemoryDos::Impl::DropPending(const MemoryHandle& open) {
  Drive(open.drive)->free_bytes += static_cast<int64_t>(open.node->contents.size());
}

MemoryDos::MemoryDos() : impl_(std::make_unique<Impl>()) {
  AddDrive('C');
}

MemoryDos::~MemoryDos() = default;

// --- Setting up a case ---------------------------------------------------

void MemoryDos::AddDrive(char letter, int64_t free_bytes) {
  // For a letter already in use this starts over: the old tree, current directory and write fault
  // are all replaced.
  MemoryDrive& disk = impl_->drives[AsciiUpper(letter)];
  disk = MemoryDrive();
  disk.root = std::make_shared<MemoryNode>();
  disk.root->attr = kAttrDirectory;
  disk.free_bytes = free_bytes;
}

void MemoryDos::SetFreeBytes(char letter, int64_t free_bytes) {
  if (impl_->Drive(letter) == nullptr) AddDrive(letter);
  impl_->Drive(letter)->free_bytes = free_bytes;
}

void MemoryDos::AddDir(std::string_view path, uint16_t attr) {
  // The directory bit is added whatever the caller passes, so 0x02 becomes 0x12.
  impl_->MakeDirs(path, static_cast<uint16_t>(attr | kAttrDirectory));
}

void MemoryDos::MarkNotOwn(std::string_view path) {
  Located at = impl_->Locate(path);
  if (at.node == nullptr)
    throw std::invalid_argument("MarkNotOwn: nothing at " + std::string(path));
  // The mark sits on the node, so it is seen through every link to the directory as well.
  at.node->not_own = true;
}

void MemoryDos::AddFile(std::string_view path, std::string_view contents, uint16_t attr,
                        uint32_t date_time) {
  // The separator stays in the directory part: "C:\A.TXT" must give "C:\", the root, since "C:"
  // alone would mean the drive's current directory.
  size_t cut = SjisFindLastOf(path, "\\/");
  if (cut != std::string_view::npos) {
    impl_->MakeDirs(path.substr(0, cut + 1), kAttrDirectory);
  } else if (StartsWithDrive(path)) {
    // "D:A.TXT" has no separator; its first two characters make the drive if needed, and the file
    // goes into that drive's current directory.
    impl_->MakeDirs(path.substr(0, 2), kAttrDirectory);
  }
  Located at = impl_->Locate(path);
  // A null parent means the path is the root, which cannot be a file.
  if (at.code != kDosOk || !at.valid_name || at.parent == nullptr) {
    throw std::invalid_argument("cannot make file: " + std::string(path));
  }
  if (at.node != nullptr && at.node->IsDir()) {
    throw std::invalid_argument("a directory stands there: " + std::string(path));
  }
  auto node = std::make_shared<MemoryNode>();
  node->name = at.name;
  node->attr = attr;
  node->date_time = date_time;
  node->contents = std::string(contents);
  // An existing file is replaced by a new node, not rewritten, so a link made earlier to the old
  // one keeps the old contents.
  at.parent->children[at.keys.back()] = node;
}

void MemoryDos::AddLink(std::string_view alias, std::string_view existing) {
  Located target = impl_->Locate(existing);
  if (target.node == nullptr)
    throw std::invalid_argument("nothing to link: " + std::string(existing));
  if (alias.size() <= 3 && StartsWithDrive(alias)) {
    // A drive whose root is the directory: a second mapping of it.
    if (!target.node->IsDir()) throw std::invalid_argument("a drive root must be a directory");
    // The drive is made first with an empty root, which the next line swaps for the shared
    // directory. Just the tree is shared: free bytes, current directory and write fault belong to
    // each drive.
    if (impl_->Drive(alias[0]) == nullptr) AddDrive(alias[0]);
    impl_->Drive(alias[0])->root = target.node;
    return;
  }
  size_t cut = SjisFindLast(alias, '\\');
  if (cut != std::string_view::npos) impl_->MakeDirs(alias.substr(0, cut + 1), kAttrDirectory);
  Located at = impl_->Locate(alias);
  if (at.code != kDosOk || !at.valid_name || at.parent == nullptr || at.node != nullptr) {
    throw std::invalid_argument("cannot link: " + std::string(alias));
  }
  // Both names now own the same node. The alias is the key in its directory, while the node's own
  // name field stays that of the existing entry.
  at.parent->children[at.keys.back()] = target.node;
  // The node cannot tell which of its names is the link, so the alias is remembered by its path.
  impl_->link_keys.insert(Impl::FullKey(impl_->Locate(alias)));
}

// --- Host paths --------------------------------------------------------------

namespace {

// A host path of the tests' host split at its last slash, closing slashes
// dropped: the directory that holds it ("/" for the root's entries; empty
// when it holds no slash) and its last part.
struct HostPathParts {
  std::string whole;
  std::string dir;
  std::string leaf;
};

// "/home/a/" gives whole "/home/a", dir "/home" and leaf "a"; "/a" gives dir "/". For "/" alone
// the leaf is empty, and without any slash both dir and leaf are empty.
HostPathParts SplitHostPath(std::string host) {
  while (host.size() > 1 && host.back() == '/') host.pop_back();
  HostPathParts parts;
  const size_t cut = host.rfind('/');
  if (cut != std::string::npos) {
    parts.dir = cut == 0 ? "/" : host.substr(0, cut);
    parts.leaf = host.substr(cut + 1);
  }
  parts.whole = std::move(host);
  return parts;
}

}  // namespace

void MemoryDos::AddHostDir(std::string_view host_dir, std::string_view dos_dir) {
  if (!IsDir(dos_dir)) throw std::invalid_argument("no directory: " + std::string(dos_dir));
  // Looked up byte for byte with the text SplitHostPath leaves, so host_dir must be given without
  // a closing slash unless it is "/".
  impl_->host_dirs[std::string(host_dir)] = std::string(dos_dir);
}

void MemoryDos::SetHostWorkingDir(std::string_view host_cwd) {
  impl_->host_cwd = std::string(host_cwd);
}

// Maps the directory that holds the last part to a drive letter and gives the path on that drive.
// The last part itself need not exist, so a file yet to be written can be named too.
int MemoryDos::MountHostPath(std::string_view host_path, Text255* dos_path) {
  dos_path->Clear();
  std::string host(host_path);
  if (host.empty()) return kDosPathNotFound;
  // A working directory of "/" counts as empty here, or "a" would become "//a".
  if (host[0] != '/') host = (impl_->host_cwd == "/" ? "" : impl_->host_cwd) + "/" + host;
  // The drive stands at the directory that holds the last part.
  const HostPathParts parts = SplitHostPath(std::move(host));
  const std::string& leaf = parts.leaf;
  auto dir = impl_->host_dirs.find(parts.dir);
  if (dir == impl_->host_dirs.end()) return kDosPathNotFound;
  // Zero when this DOS directory has no letter yet; once set, later host paths in the same
  // directory reuse the drive.
  char& letter = impl_->host_drives[dir->second];
  // Free letters are taken from Z downwards, so the first directory gets Z: and the next Y:. The
  // loop ends as soon as letter is set.
  for (char l = 'Z'; letter == 0 && l >= 'A'; --l) {
    if (impl_->Drive(l) == nullptr) {
      AddLink(std::string(1, l) + ":", dir->second);
      letter = l;
    }
  }
  // No letter was free. The entry stays zero, so a later call searches again.
  if (letter == 0) return kDosInvalidDrive;
  std::string dos = std::string(1, letter) + ":\\";
  if (!leaf.empty()) {
    const bool pattern = leaf.find_first_of("*?") != std::string::npos;
    // Patterns pass unchecked. Any other name must either be found on the drive or be a valid DOS
    // name; a valid name with nothing behind it is accepted.
    if (!pattern && !Exists(dos + leaf) && !IsValidDosName(leaf)) return kDosFileNotFound;
    dos += leaf;
  }
  *dos_path = dos;
  return kDosOk;
}

bool MemoryDos::HostPathExists(std::string_view host_path) {
  const HostPathParts parts = SplitHostPath(std::string(host_path));
  // A directory registered by AddHostDir exists in its own right, even when its parent was never
  // registered.
  if (impl_->host_dirs.count(parts.whole) > 0) return true;
  if (parts.dir.empty()) return false;
  auto dir = impl_->host_dirs.find(parts.dir);
  if (dir == impl_->host_dirs.end()) return false;
  const std::string& dos_dir = dir->second;
  return Exists(dos_dir + (EndsWithSeparator(dos_dir) ? "" : "\\") + parts.leaf);
}

int MemoryDos::IdentifyDir(std::string_view path, DosFileIdentity* identity, bool* is_link) {
  *identity = DosFileIdentity();
  Located at = impl_->Locate(path);
  *is_link = at.node != nullptr && impl_->link_keys.count(Impl::FullKey(at)) > 0;
  if (at.code != kDosOk || at.node == nullptr || !at.node->IsDir()) return kDosPathNotFound;
  // The node's address is the identity, so two paths that lead to one directory compare equal. On
  // a refusal the identity stays at its default, while *is_link has already been set.
  identity->file = reinterpret_cast<uintptr_t>(at.node.get());
  return kDosOk;
}

bool MemoryDos::IsLinkEntry(std::string_view path) {
  Located at = impl_->Locate(path);
  return at.code == kDosOk && impl_->IsLink(at);
}

void MemoryDos::SetCurrentDir(std::string_view path) {
  // Has to come first: Locate finds a directory that is not there yet without a node, and any
  // missing parent would cut the keys short.
  impl_->MakeDirs(path, kAttrDirectory);
  ParsedPath parsed = impl_->Parse(path);
  impl_->current_drive = parsed.drive;
  Located at = impl_->LocateParsed(parsed);
  // The keys and not the parsed parts are stored, so the current directory is in upper case with
  // names already normalized, as CurrentDirOf shows it.
  impl_->Drive(parsed.drive)->current = at.keys;
}

void MemoryDos::SetEnv(std::string_view name, std::string_view value) {
  impl_->env[MemoryKey(name)] = std::string(value);
}

void MemoryDos::UnsetEnv(std::string_view name) {
  impl_->env.erase(MemoryKey(name));
}

void MemoryDos::SetProgramPath(std::string_view path) {
  impl_->program_path = std::string(path);
}

void MemoryDos::SetArgs(std::vector<std::string> args) {
  impl_->args = std::move(args);
}

void MemoryDos::AddProgram(std::string_view path, ProgramEffect effect) {
  AddFile(path, "MZ");
  // AddFile has just put a new node here, so at.node cannot be null. The flag and effect belong to
  // that node and are lost if AddFile later replaces the file.
  Located at = impl_->Locate(path);
  at.node->is_program = true;
  at.node->effect = std::move(effect);
}

void MemoryDos::SetRunResult(std::string_view path, int code) {
  // The file need not exist yet, but its directories must: Locate stops at the first missing one,
  // and the key would then be incomplete. The same holds for FailGetAttr and FailReadAfter.
  impl_->run_results[Impl::FullKey(impl_->Locate(path))] = code;
}

void MemoryDos::QueueKeys(std::string_view bytes) {
  // Going through uint8_t keeps a byte such as 0x83 at 131 where plain char is signed.
  for (char c : bytes) impl_->keys.push_back(static_cast<uint8_t>(c));
}

void MemoryDos::FailGetAttr(std::string_view path, int code) {
  impl_->attr_faults[Impl::FullKey(impl_->Locate(path))] = code;
}

void MemoryDos::FailReadAfter(std::string_view path, int32_t after, int code) {
  // One fault is held for each path; a second call replaces the first.
  impl_->read_faults[Impl::FullKey(impl_->Locate(path))] = ReadFault{after, code};
}

// Unlike SetFreeBytes this does not make the drive. The fault is part of the drive, so a later
// AddDrive of the same letter clears it.
void MemoryDos::FailWriteAfter(char letter, int32_t after, int code) {
  MemoryDrive* disk = impl_->Drive(letter);
  if (disk == nullptr) throw std::invalid_argument("no such drive");
  disk->write_fault = true;
  disk->write_budget = after;
  disk->write_code = code;
}

// --- Looking at the outcome ----------------------------------------------

bool MemoryDos::Exists(std::string_view path) {
  return impl_->Locate(path).node != nullptr;
}

bool MemoryDos::IsDir(std::string_view path) {
  Located at = impl_->Locate(path);
  return at.node != nullptr && at.node->IsDir();
}

std::string MemoryDos::Contents(std::string_view path) {
  Located at = impl_->Locate(path);
  // A directory gives an empty string too, as do a missing and an empty file; Exists and IsDir
  // tell them apart.
  return at.node != nullptr && !at.node->IsDir() ? at.node->contents : std::string();
}

uint16_t MemoryDos::AttrOf(std::string_view path) {
  Located at = impl_->Locate(path);
  // A file set up with attribute 0 looks the same as a missing one.
  return at.node != nullptr ? at.node->attr : 0;
}

uint32_t MemoryDos::DateTimeOf(std::string_view path) {
  Located at = impl_->Locate(path);
  return at.node != nullptr ? at.node->date_time : 0;
}

std::vector<std::string> MemoryDos::ListDir(std::string_view path) {
  std::vector<std::string> names;
  Located at = impl_->Locate(path);
  if (at.node == nullptr || !at.node->IsDir()) return names;
  // Lists the keys, not the names held in the nodes, so a link appears under its alias.
  for (const auto& [key, child] : at.node->children) names.push_back(key);
  return names;
}

std::string MemoryDos::CurrentDirOf(char letter) {
  MemoryDrive* disk = impl_->Drive(letter);
  // An empty string means there is no such drive; the root gives "D:\" and a directory "D:\PICS",
  // with no closing separator.
  if (disk == nullptr) return std::string();
  std::string path(1, AsciiUpper(letter));
  path += ":\\";
  for (size_t i = 0; i < disk->current.size(); ++i) {
    if (i > 0) path += "\\";
    path += disk->current[i];
  }
  return path;
}

char MemoryDos::CurrentDrive() const {
  return impl_->current_drive;
}

const std::vector<MemoryDos::ProgramRun>& MemoryDos::Runs() const {
  return impl_->runs;
}
const std::string& MemoryDos::StdOut() const {
  return impl_->std_out;
}
const std::string& MemoryDos::StdErr() const {
  return impl_->std_err;
}
const std::string& MemoryDos::ConsoleBytes() const {
  return impl_->console;
}
const std::string& MemoryDos::Screen() const {
  return impl_->screen;
}
int MemoryDos::FlushCount() const {
  return impl_->flush_count;
}
size_t MemoryDos::FlushedUpTo() const {
  return impl_->flushed_up_to;
}
int MemoryDos::SyncCount() const {
  return impl_->sync_count;
}

int MemoryDos::OpenHandleCount() const {
  // TakeHandle erases the entry, so a handle it has taken no longer counts.
  return static_cast<int>(impl_->handles.size());
}
size_t MemoryDos::KeysLeft() const {
  return impl_->keys.size();
}
bool MemoryDos::Exited() const {
  // Any negative status means the run has not ended, so this relies on exit statuses being zero or
  // more.
  return impl_->exit_status >= 0;
}
int MemoryDos::ExitStatus() const {
  return impl_->exit_status;
}
int64_t MemoryDos::FreeBytes(char letter) {
  MemoryDrive* disk = impl_->Drive(letter);
  // The -1 keeps a missing drive apart from a full one.
  return disk == nullptr ? -1 : disk->free_bytes;
}

}  // namespace pixo
