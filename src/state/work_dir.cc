// The work directory: whether the run may use it, removing it and what an
// archiver left in it, and the lock that keeps it one run's alone.
#include "state/work_dir.h"

#include <string>

#include "state/diagnostic.h"
#include "state/path_bounds.h"
#include "state/run_error.h"

namespace pixo {

namespace {

constexpr std::string_view kWorkDirName = "$pixo$";

bool HasWildcard(const Text255& text) {
  return text.Contains("*") || text.Contains("?");
}

// TmpBase without its closing `\`, as a directory may be asked about;
// a root ("C:\", "\") keeps it.
Text255 BaseDirItself(const RunState& rs) {
  Text255 dir = rs.TmpBase;
  bool root = dir.Length() == 1 || (dir.Length() == 3 && dir.At(2) == ':');
  if (!root) dir.Truncate(dir.Length() - 1);
  return dir;
}

bool BaseIsDirectory(RunState& rs) {
  if (HasWildcard(rs.TmpBase)) return false;
  uint16_t attr = 0;
  return rs.dos->GetAttr(BaseDirItself(rs).View(), &attr) == kDosOk && (attr & kAttrDirectory);
}

void TurnOffNotOwn(RunState& rs) {
  rs.WorkDirState = kWorkDirNotOwn;
  ReportWorkDirUnusable(rs);
}

}  // namespace

void DecideWorkDir(RunState& rs, bool base_given) {
  rs.WorkDirState = kWorkDirUsable;
  rs.WorkDir.Clear();
  // Room for "\" and an 8.3 name behind it within a path: otherwise no
  // member could be named, and a cut text would name another directory.
  if (rs.TmpBase.Length() + static_cast<int>(kWorkDirName.size()) + 1 + kLongestName > kPathBound) {
    rs.WorkDirState = kWorkDirTooLong;
    return;
  }
  rs.WorkDir = rs.TmpBase + kWorkDirName;
  if (!base_given) {
    rs.WorkDirState = kWorkDirNoName;
    return;
  }
  if (!BaseIsDirectory(rs)) {
    rs.WorkDirState = kWorkDirNoBase;
    return;
  }
  int code = rs.dos->CheckOwnDir(rs.WorkDir.View());
  if (code != kDosOk && code != kDosFileNotFound) TurnOffNotOwn(rs);
}

bool WorkDirUsable(const RunState& rs) {
  return rs.WorkDirState == kWorkDirUsable;
}

void ReportWorkDirUnusable(RunState& rs) {
  if (rs.WorkDirProblemReported || WorkDirUsable(rs)) return;
  rs.WorkDirProblemReported = true;
  std::string base = DosAndHostPath(rs, rs.TmpBase.View());
  switch (rs.WorkDirState) {
    case kWorkDirTooLong:
      Diagnose(rs, "the temporary directory " + base +
                       " is too long to hold a work directory whose files can be named; "
                       "archives are skipped");
      break;
    case kWorkDirNoName:
      Diagnose(rs,
               "TMP (or PIXOTMP) is set but empty, so it names no temporary directory; no "
               "work directory is made and archives are skipped");
      break;
    case kWorkDirNoBase:
      Diagnose(rs, "the temporary directory " + base +
                       " is no existing directory; no work directory is made and archives "
                       "are skipped");
      break;
    default:
      Diagnose(rs, "the work directory " + DosAndHostPath(rs, rs.WorkDir.View()) +
                       " is a link, a file or a directory that is not this user's own; it is "
                       "left untouched and archives are skipped");
      break;
  }
}

void CleanWorkDir(RunState& rs) {
  if (!WorkDirUsable(rs)) return;
  Dos& dos = *rs.dos;
  int code = dos.CheckOwnDir(rs.WorkDir.View());
  if (code == kDosFileNotFound) return;  // the usual case: nothing to do
  if (code != kDosOk) {
    TurnOffNotOwn(rs);
    return;
  }
  // Leave the directory before removing it; the removal is not reported:
  // what it cannot remove is found before the next archive is unpacked.
  (void)dos.ChangeDir(rs.TmpBase.View());
  (void)dos.RemoveTree(rs.WorkDir.View());
}

void LockWorkDir(RunState& rs) {
  if (!WorkDirUsable(rs)) return;  // no work directory, nothing to guard
  Dos& dos = *rs.dos;
  Text255 lock_path = rs.TmpBase + "$pixo$.lck";
  int code = dos.TakeRunLock(lock_path.View(), false);
  if (code == kDosLockViolation) {
    Diagnose(rs, "another pixo run is using " + DosAndHostPath(rs, rs.WorkDir.View()) +
                     "; waiting for it to finish");
    code = dos.TakeRunLock(lock_path.View(), true);
  }
  if (code == kDosOk) return;
  Diagnose(rs, "the run lock " + DosAndHostPath(rs, lock_path.View()) +
                   " cannot be held as a regular file of this user's own (DOS error " +
                   std::to_string(code) + "); the run ends rather than go on without it");
  EndProcess(rs, kExitNoSafeTemp);
}

}  // namespace pixo
