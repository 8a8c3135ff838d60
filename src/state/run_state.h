/// RunState: the one record that holds all state of a run.
///
/// Every procedure of the logic works on it; there is no other shared state
/// and no dynamic memory but the file list, which grows with the directory it
/// lists, the index of the alias table and the bounded memos of answers kept
/// for the run (text_memo.h). Field names, bounds and tables are those of the program's design;
/// the other capacities are fixed here. The record is large (the
/// tables), so it lives in static storage in the program and on the heap in
/// tests, never on a stack.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "platform/text.h"
#include "state/alias_index.h"
#include "state/file_list.h"
#include "state/path_bounds.h"
#include "state/run_options.h"
#include "state/text_memo.h"

namespace pixo {

/// Exit statuses of the program.
enum ExitStatus : int {
  kExitOk = 0,
  kExitViewerMissing = 1,   // a PATH directory is missing, or no viewer program found
  kExitBadDestination = 2,  // destination without a drive letter; header read failure
  kExitHeaderFailure = 2,
  kExitPathTooLong = 3,  // a path given at start-up would not fit where the run puts it
  kExitNoSafeTemp = 5,   // no private temporary base, or the run lock cannot be had
  kExitNotDone = 1,      // something asked for was not done (the tally's kStatusNotDone)
  kExitConfig = 78,      // pixo.def (or PIXO_DRIVES) cannot be used
  kExitDiskFull = 101,   // 64 KB or less free on the destination drive
};

/// Table capacities. The tables are indexed by 16-bit numbers, so 32767
/// entries is the most any of them can hold; 99 viewer lines as DOS had.
/// The file list has no capacity: it holds every name the sweep lists.
inline constexpr int kLoaderCapacity = 99;
inline constexpr int kGroupCapacity = 32767;
inline constexpr int kAliasCapacity = 32767;
inline constexpr int kCopyBufferSize = 16384;
inline constexpr int kHeaderSize = 128;

/// PromptState: where the filer's prompt for the shown file stands.
inline constexpr uint8_t kPromptWaiting = 0;   // the last key chose nothing; read another
inline constexpr uint8_t kPromptAnswered = 1;  // a key chose what happens to the file
inline constexpr uint8_t kPromptDeleting = 2;  // the deletion the key chose is under way

/// VisitResult: where the filer goes after a visit.
inline constexpr uint8_t kVisitBack = 1;  // back to the previous entry still listed
inline constexpr uint8_t kVisitDone = 2;  // on to the next file of the sweep

/// Whether the archive road has a work directory in this run; decided at
/// start-up, before anything is cleaned.
enum WorkDirUse : uint8_t {
  kWorkDirUsable = 0,
  kWorkDirTooLong,  // TmpBase + "$pixo$" leaves no room for a `\` and an 8.3 name within 79 bytes
  kWorkDirNoBase,   // the temporary base is no existing directory (missing, wildcards)
  kWorkDirNoName,   // TMP or PIXOTMP is set, but empty: it names no temporary base
  kWorkDirNotOwn,   // "$pixo$" is a link, a file or a directory of another user
};

struct LoaderEntry {
  Text<3> ext;    // LoaderExt: image extension without its dot
  Text<12> name;  // LoaderName: program file name
  Text<24> args;  // LoaderArgs: arguments put before the file's path
};

struct AliasEntry {
  Text<16> name;       // AliasNames
  uint16_t group = 0;  // AliasGroup: 1-based index into GroupNames
};

/// What a batch run did, for the line that closes it on standard error.
struct RunTally {
  bool sweeping = false;  // the file sweep of a batch run has begun
  bool finished = false;  // it reached its end
  int32_t copied = 0;
  int32_t moved = 0;
  int32_t stayed = 0;
  int32_t not_copied = 0;
  int32_t filtered = 0;   // left out by -s
  int32_t unpacked = 0;   // archives the archiver unpacked
  int32_t done = 0;       // files of the sweep handled to their end
  PathText last_done;     // the last of them
  int32_t failed = 0;     // files whose road failed
  PathText first_failed;  // the first of them
  int status = kExitOk;   // the status the run ends with: FirstStatus of every file's
};

/// The path whose split CurDir, CurName and CurExt last took, with that
/// split: a path split again (each file is split on every road it takes)
/// is copied, not walked.
struct PathSplit {
  bool known = false;
  PathText path;
  DirPartText dir;
  Text<8> name;
  Text<4> ext;
};

/// The work-directory guard's answers for the run, by the directory asked
/// about; kept only where the texts alone decide and for the WorkDir they
/// were given for.
struct WorkDirAnswers {
  PathText work_dir;
  TextMemo<bool> in_work_dir;
};

struct RunState {
  explicit RunState(Dos* platform) : dos(platform) {}
  RunState(const RunState&) = delete;
  RunState& operator=(const RunState&) = delete;

  Dos* dos;  // the platform every procedure talks to

  /// The options of the run, read-only. StartUp fixes them once the
  /// command line is read (tests before they run a procedure).
  const RunOptions& options = fixed_options_;
  void FixOptions(RunOptions fixed) { fixed_options_ = std::move(fixed); }

  // Paths and names.
  PathText CurrentPath;
  DirPartText CurDir;
  Text<8> CurName;
  Text<4> CurExt;
  Text<128> SourceDir;
  DirPartText StartDir;
  DirPartText ProgramDir;
  Text<255> TmpBase;
  PathText WorkDir;
  PathText ArchivePath;
  PathText UserName;
  Text<255> LoaderDir;
  PathText LzhTool;
  PathText ZipTool;
  PathText TargetPath;
  PathSplit LastSplit;  // kept by SplitCurrentPath
  WorkDirAnswers WorkDirGuard;
  Text<255> PromptText;

  // Counters and codes.
  int32_t FileCount = 0;  // the file list grows past 16 bits
  int32_t FileIndex = 0;
  int32_t DeletedCount = 0;  // at most FileCount
  int16_t LoaderCount = 0;
  int16_t AliasCount = 0;
  int16_t GroupCount = 0;  // groups filled; kept so that nothing is written past the table
  uint8_t VisitResult = 0;
  uint8_t PromptState = 0;

  // Flags.
  bool LzhMode = false;
  bool ZipMode = false;
  bool LoaderDirKnown = false;
  bool LzhToolSet = false;
  bool ZipToolSet = false;
  bool DeletePending = false;
  bool BackRequested = false;
  uint8_t WorkDirState = kWorkDirUsable;  // a WorkDirUse
  bool WorkDirProblemReported = false;    // an unusable work directory is reported once
  bool LongProgramPathReported = false;   // a program path that does not fit is reported once
  bool ArchiverMissingReported = false;   // an archiver found nowhere is reported once
  Text255 UncoveredExts;  // extensions no viewer line covers, each said once: ".PI;.FAR;"
  RunTally Tally;
  bool RunEnded = false;  // the filer's q (or a refused delete) ends the whole run

  // Files and buffers. Handles are -1 while closed.
  DosHandle SourceFile = -1;
  DosHandle TargetFile = -1;
  DosHandle ProbeFile = -1;
  uint8_t HeaderBuffer[kHeaderSize] = {};
  uint8_t CopyBuffer[kCopyBufferSize] = {};

  // Tables, 1-based: element 0 is never used.
  FileListTable FileList;
  LoaderEntry LoaderTable[kLoaderCapacity + 1];
  Text<8> GroupNames[kGroupCapacity + 1];
  AliasEntry AliasTable[kAliasCapacity + 1];
  // Built by ReadConfig once the table is read; LookupAlias walks a table
  // that it does not cover (one filled by hand).
  AliasIndex AliasLookup;

 private:
  RunOptions fixed_options_;
};

}  // namespace pixo
