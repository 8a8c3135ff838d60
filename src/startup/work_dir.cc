// Removing the work directory and what an archiver left in it.
#include "startup/work_dir.h"

#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

void CleanWorkDir(RunState& rs) {
  Dos& dos = *rs.dos;
  // No work directory (the usual case): nothing to do.
  if (dos.ChangeDir(rs.WorkDir.View()) != kDosOk) return;

  // Mask 0x01 finds ordinary and read-only files only; a read-only file
  // refuses deletion, and hidden or system files and subdirectories are
  // not found. Whatever stays keeps the directory from being removed.
  DosSearchHit hit;
  rs.DosErrorCode = dos.FindFirst("*.*", kMaskFiles, &hit);
  while (rs.DosErrorCode == kDosOk) {
    dos.DeleteFile(hit.name.View());
    rs.DosErrorCode = dos.FindNext(&hit);
  }

  // Leave the directory before removing it; both steps may fail and are
  // not reported.
  dos.ChangeDir(rs.TmpBase.View());
  dos.RemoveDir(rs.WorkDir.View());
}

void LockWorkDir(RunState& rs) {
  Dos& dos = *rs.dos;
  Text255 lock_path = rs.TmpBase + "$pixo$.lck";
  if (dos.TakeRunLock(lock_path.View(), false) != kDosLockViolation) return;
  Diagnose(rs, "another pixo run is using " + DosAndHostPath(rs, rs.WorkDir.View()) +
                   "; waiting for it to finish");
  dos.TakeRunLock(lock_path.View(), true);
}

}  // namespace pixo
