/// The inside of MemoryDos, shared by its source files: the tree of drives,
/// directories and files, the open handles, the search state and what the
/// process and the console recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory_dos.h"

namespace pixo {

struct MemoryNode {
  // The file's number: never that of another node, even one made where a
  // removed node's memory was.
  uint64_t serial = NextSerial();
  std::string name;  // as created: the case it was given
  uint16_t attr = kAttrArchive;
  uint32_t date_time = kMemoryDosDefaultTime;
  std::string contents;
  bool is_program = false;
  // An entry that is not this user's own directory though it looks like
  // one: a link, or a directory of another user (MarkNotOwn).
  bool not_own = false;
  MemoryDos::ProgramEffect effect;
  // Keyed by the upper-case name, so that lookup ignores ASCII case and
  // iteration gives the ascending byte order of the search.
  std::map<std::string, std::shared_ptr<MemoryNode>> children;

  bool IsDir() const { return (attr & kAttrDirectory) != 0; }

  static uint64_t NextSerial() {
    static uint64_t last = 0;
    return ++last;
  }
};

struct MemoryDrive {
  std::shared_ptr<MemoryNode> root;
  std::vector<std::string> current;  // upper-case components below the root
  int64_t free_bytes = 0;
  // FailWriteAfter: bytes that may still be written before the fault.
  bool write_fault = false;
  int64_t write_budget = 0;
  int write_code = 0;
};

/// A path taken apart: its drive and its components with "." and ".."
/// resolved (as given, not yet checked as names).
struct ParsedPath {
  int code = kDosOk;  // 3 for a drive that is not there
  char drive = 'C';
  std::vector<std::string> parts;
  bool trailing_separator = false;
};

/// Where a path leads: the directory that holds (or would hold) the entry,
/// and the entry itself when it exists.
struct Located {
  int code = kDosOk;  // 3 when the drive or a directory on the way is missing
  char drive = 'C';
  MemoryDrive* disk = nullptr;
  std::shared_ptr<MemoryNode> parent;  // null for the root itself
  std::shared_ptr<MemoryNode> node;    // null when the entry does not exist
  std::string name;                    // the last component, checked and cut
  bool valid_name = true;              // false when the last component is no DOS name
  std::vector<std::string> keys;       // upper-case components of the entry
};

struct MemoryHandle {
  std::shared_ptr<MemoryNode> node;
  char drive = 'C';
  std::string key;  // upper-case full path, for the read faults
  bool writable = false;
  size_t pos = 0;
  // The date-time set on this handle: the file's again after every write
  // and at the close.
  bool time_set = false;
  uint32_t date_time = 0;
  // A file made under a new name: the directory that takes it at Close,
  // under this upper-case key. Until then no path leads to it.
  std::shared_ptr<MemoryNode> pending_parent;
  std::string pending_key;
};

struct ReadFault {
  int32_t after = 0;
  int code = 0;
};

struct MemoryDos::Impl {
  std::map<char, MemoryDrive> drives;
  char current_drive = 'C';

  std::map<DosHandle, MemoryHandle> handles;
  DosHandle next_handle = 5;  // 0-4 are the standard handles in DOS

  std::vector<DosSearchHit> search_hits;
  size_t search_next = 0;

  std::map<std::string, std::string> env;  // upper-case name -> value
  std::string program_path = "C:\\PIXO\\PIXO.EXE";
  std::string supplied_temp_base = "C:\\";
  std::string supplied_temp_problem;  // not empty: no base can be supplied
  std::vector<std::string> args;

  std::map<std::string, int> run_results;  // upper-case full path -> code
  std::vector<ProgramRun> runs;
  std::map<std::string, ReadFault> read_faults;  // upper-case full path
  std::map<std::string, int> attr_faults;        // upper-case full path: the code
  // Run locks by upper-case full path: held by another run (with what it
  // does before it lets go), and taken by this one.
  std::map<std::string, std::function<void(MemoryDos&)>> foreign_locks;
  std::set<std::string> own_locks;

  // Host paths: host directories (absolute, no trailing '/') and the DOS
  // directories they are; the working directory relative ones start in;
  // the drives MountHostPath added by the DOS path of their directory; the
  // upper-case full paths of links that AddLink made.
  std::map<std::string, std::string> host_dirs;
  std::string host_cwd = "/";
  std::map<std::string, char> host_drives;
  std::set<std::string> link_keys;

  int sync_count = 0;
  std::string noted_work_dir;

  std::deque<uint8_t> keys;
  std::string std_out;
  std::string std_err;
  int child_status = 0;
  std::string console;
  std::string screen;
  int flush_count = 0;
  size_t flushed_up_to = 0;
  int exit_status = -1;

  MemoryDrive* Drive(char letter);
  ParsedPath Parse(std::string_view path);
  Located Locate(std::string_view path);
  Located LocateParsed(const ParsedPath& parsed);
  /// Makes the directories of path that are missing (for the set-up helpers).
  std::shared_ptr<MemoryNode> MakeDirs(std::string_view path, uint16_t attr);
  /// Takes an open handle out of the table; false when it is not open.
  bool TakeHandle(DosHandle handle, MemoryHandle* open);
  /// A file that never got its name: its bytes are free again.
  void DropPending(const MemoryHandle& open);
  /// The upper-case full path of a located entry ("C:\PICS\CAT.MAG").
  static std::string FullKey(const Located& at);
  /// Whether a located entry below a drive's root is a link that AddLink
  /// made, to a file or a directory.
  bool IsLink(const Located& at) const {
    return at.node != nullptr && at.parent != nullptr && link_keys.count(FullKey(at)) > 0;
  }
  /// Whether it is such a link to a directory.
  bool IsLinkedDir(const Located& at) const { return IsLink(at) && at.node->IsDir(); }
};

/// Upper-case key of a name for the directory maps.
std::string MemoryKey(std::string_view name);

}  // namespace pixo
