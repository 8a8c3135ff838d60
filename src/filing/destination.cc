#include "filing/destination.h"

#include "filing/copy.h"
#include "filing/copy_proof.h"
#include "filing/dest_dir.h"
#include "filing/not_copied.h"
#include "platform/dos_path.h"
#include "platform/sjis.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/free_space.h"
#include "state/run_error.h"

namespace pixo {

namespace {

constexpr std::string_view kLastResortDir = "pixo.etc";

// The etc directory name as it stands: the -e value, or "etc", the name
// the author fallback gives, while none has been set.
std::string_view EtcName(const RunState& rs) {
  return rs.options.etc_dir_name.Empty() ? std::string_view("etc") : rs.options.etc_dir_name.View();
}

// A path that names its drive and starts at its root: its expansion does
// not depend on any current directory.
bool IsFromRoot(std::string_view path) {
  return StartsWithDrive(path) && path.size() >= 3 && path[2] == '\\';
}

// Whether dir is the work directory or lies below it: what is filed there
// goes when the work directory is cleaned (an author named "$pixo$" in a
// destination that is the temporary base, a -d inside the work directory).
// What the expanded names alone decide is kept for the run; what the
// directories on another drive are is asked each time.
bool InWorkDir(RunState& rs, std::string_view dir) {
  if (rs.WorkDir.Empty()) return false;
  WorkDirAnswers& known = rs.WorkDirGuard;
  if (known.work_dir.View() != rs.WorkDir.View()) {
    known.work_dir = rs.WorkDir;
    known.in_work_dir.Forget();
  }
  const bool keepable = IsFromRoot(rs.WorkDir.View()) && IsFromRoot(dir);
  if (keepable) {
    if (const bool* answer = known.in_work_dir.Find(dir)) return *answer;
  }
  const Text255 work = ExpandPath(*rs.dos, rs.WorkDir.View());
  const Text255 at = ExpandPath(*rs.dos, dir);
  if (at.StartsWith(work.View()) &&
      (at.Length() == work.Length() || at.At(work.Length() + 1) == '\\')) {
    if (keepable) known.in_work_dir.Keep(dir, true);
    return true;
  }
  // Another drive mapped onto the same directory leads there by another
  // name: what dir and each directory above it are is compared. (On one
  // drive, pixo writes through no link, so one name leads there.)
  if (at.At(1) == work.At(1)) {
    if (keepable) known.in_work_dir.Keep(dir, false);
    return false;
  }
  DosFileIdentity work_dir;
  if (rs.dos->IdentifyEntry(work.View(), &work_dir) != kDosOk) return false;
  Text255 above = at;
  for (;;) {
    DosFileIdentity here;
    if (rs.dos->IdentifyEntry(above.View(), &here) == kDosOk && here.SameFileAs(work_dir)) {
      return true;
    }
    const size_t split = SjisFindLast(above.View(), '\\');
    if (split == std::string_view::npos || split <= 2) return false;  // the root of the drive
    above.Truncate(static_cast<int>(split));
  }
}

// A link where an author directory would be takes the fallbacks as a
// file of that name does; the line says why the file goes elsewhere.
void SayIfLink(RunState& rs, std::string_view dir) {
  DosFileIdentity id;
  bool is_link = false;
  if (rs.dos->IdentifyDir(dir, &id, &is_link) != kDosOk || !is_link) return;
  Diagnose(rs, "the author directory " + DosAndHostPath(rs, dir) +
                   " is a symbolic link; nothing is written through it, so it is not used");
}

// The author directory: the destination + separator + UserName.
Text255 AuthorDirPath(const RunState& rs) {
  Text255 dir(rs.options.destination.View());
  dir.Append(DestSeparator(rs).View());
  dir.Append(rs.UserName.View());
  return dir;
}

bool IsPlainDirectory(RunState& rs, std::string_view dir) {
  uint16_t attr = 0;
  return rs.dos->GetAttr(dir, &attr) == kDosOk && attr == kAttrDirectory;
}

// Makes the author directory, falling back from the author's name to the
// etc directory and from that to "pixo.etc". False when none of them ends
// up as a plain directory: the file has been reported as not copied.
// there says that the author's own directory was just seen as a plain
// directory: it is used without being made again.
bool MakeAuthorDirectory(RunState& rs, bool there) {
  for (;;) {
    Text<8> noted(rs.UserName.Sub(1, 8));
    CheckFreeSpace(rs);
    const Text255 dir = AuthorDirPath(rs);
    if (InWorkDir(rs, dir.View())) {
      Diagnose(rs, "the author directory " + DosAndHostPath(rs, dir.View()) +
                       " would lie in the work directory, which is emptied; it is not used");
    } else {
      if (there) return true;
      (void)rs.dos->MakeDir(dir.View());  // it may exist already; only the query decides
      uint16_t attr = 0;
      if (rs.dos->GetAttr(dir.View(), &attr) == kDosOk && attr == kAttrDirectory) return true;
      if (attr == kAttrLinkedDir) SayIfLink(rs, dir.View());
    }
    there = false;  // what was seen was the author's directory only
    if (rs.UserName == rs.options.etc_dir_name || rs.UserName == kLastResortDir ||
        rs.UserName == EtcName(rs)) {
      if (noted == kLastResortDir) {
        ReportNotCopied(rs);
        return false;
      }
      rs.UserName = kLastResortDir;
    } else {
      // Trying a name that could not be made again would never end.
      rs.UserName = EtcName(rs);
    }
  }
}

// With -a: every ordinary or read-only file of the same base name, the
// file itself among them, in the order of the directory search. A
// companion that fails does not stop the others; the worst outcome counts.
// The proof is the file's own: a companion's copy proves nothing about it.
FileOutcome CopyWithCompanions(RunState& rs, SourceFate fate) {
  const PathText file = rs.CurrentPath;
  const Text255 file_expanded = ExpandPath(*rs.dos, file.View());
  CopyProof file_proof = CopyProof::kNotFiled;
  SplitCurrentPath(rs);
  rs.CurrentPath = rs.CurDir + rs.CurName + ".*";
  DosSearchHit hit;
  FileOutcome outcome = Outcome(FileResult::kNotCopied);
  bool any = false;
  bool itself = false;
  int code = rs.dos->FindFirst(rs.CurrentPath.View(), kMaskFiles, &hit);
  while (code == kDosOk) {
    rs.CurrentPath = rs.CurDir + hit.name;
    const FileOutcome copy = CopyOneFile(rs, fate);
    // However its path was spelled.
    if (ExpandPath(*rs.dos, rs.CurrentPath.View()) == file_expanded) {
      file_proof = copy.proof;
      itself = true;
    }
    outcome = any ? Worse(outcome, copy) : copy;
    any = true;
    code = rs.dos->FindNext(&hit);
  }
  if (!itself) {
    // The file is among its companions while it is there (a short name
    // stays its entry's for the run): a search without it means it went
    // since it was listed. Its copy then fails as it would without -a,
    // saying why, rather than leaving it out in silence.
    rs.CurrentPath = file;
    const FileOutcome copy = CopyOneFile(rs, fate);
    file_proof = copy.proof;
    outcome = any ? Worse(outcome, copy) : copy;
  }
  outcome.proof = file_proof;
  return outcome;
}

// Batch mode always files below an author directory. Filer mode does when
// -n has named an author: the directory is made there too, rather than the
// copy failing on a directory nobody made.
bool MakesAuthorDirectory(const RunState& rs) {
  return !rs.options.filer_mode || (rs.options.file_by_author && !rs.UserName.Empty());
}

FileOutcome FileInto(RunState& rs, SourceFate fate) {
  const bool makes_author_dir = MakesAuthorDirectory(rs);
  // An author directory that is there (every file after an author's first)
  // has its destination there too: making either again would change
  // nothing, so neither is made.
  const bool author_dir_there = makes_author_dir && IsPlainDirectory(rs, AuthorDirPath(rs).View());
  if (!author_dir_there && !rs.options.destination.Empty()) {
    // D: and D:\ cannot be made, and the directory may exist: unchecked.
    PathText dest(rs.options.destination);
    if (DestDirEndsWithBackslash(rs))
      dest = rs.options.destination.Sub(1, rs.options.destination.Length() - 1);
    (void)rs.dos->MakeDir(dest.View());
  }
  if (!makes_author_dir && InWorkDir(rs, rs.options.destination.View())) {
    Diagnose(rs, "the destination " + DosAndHostPath(rs, rs.options.destination.View()) +
                     " lies in the work directory, which is emptied; nothing is filed there");
    ReportNotCopied(rs);
    return Outcome(FileResult::kNotCopied);
  }
  if (makes_author_dir && !MakeAuthorDirectory(rs, author_dir_there)) {
    return Outcome(FileResult::kNotCopied);
  }
  return rs.options.copy_companions ? CopyWithCompanions(rs, fate) : CopyOneFile(rs, fate);
}

// From here on the file has been tried: a file erased after it needs the
// copy this makes, and one that none proves was not copied.
FileOutcome FileTried(FileOutcome outcome) {
  if (outcome.proof == CopyProof::kNotFiled) outcome.proof = CopyProof::kNotCopied;
  return outcome;
}

}  // namespace

FileOutcome FileIntoDestination(RunState& rs) {
  return FileTried(FileInto(rs, SourceFate::kByOptions));
}

FileOutcome FileBeforeErase(RunState& rs) {
  return FileTried(FileInto(rs, SourceFate::kErased));
}

}  // namespace pixo
