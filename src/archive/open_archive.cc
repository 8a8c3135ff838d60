#include "archive/open_archive.h"

#include <string>

#include "author/classify.h"
#include "config/def_path.h"
#include "filing/destination.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/free_space.h"
#include "state/path_bounds.h"
#include "state/path_search.h"
#include "state/program_path.h"
#include "state/run_error.h"
#include "state/work_dir.h"

namespace pixo {

namespace {

// The command tail of the archiver for the archive in CurrentPath, whole;
// it may be longer than a tail can be.
Text255 ArchiverTail(const RunState& rs) {
  if (rs.CurExt == ".LZH") return "e -n2 " + rs.CurrentPath + " " + rs.WorkDir + "\\";
  return "e " + rs.WorkDir + "\\ " + rs.CurrentPath + ">null";
}

// A directory prefix of a program search as a diagnostic shows it.
std::string TriedDir(RunState& rs, const Text255& prefix) {
  if (prefix.Empty()) {
    Text255 current;
    // Only named in a diagnostic: one that fails names no directory.
    (void)rs.dos->GetCurrentDir(0, &current);
    return "the current directory " + DosAndHostPath(rs, current.View());
  }
  return DosAndHostPath(rs, prefix.View());
}

// An archiver that pixo.def names may be a host program under a DOS name;
// the built-in LHA.EXE and PKUNZIP.EXE are only those programs.
HostNamesake NamesakeFor(bool configured) {
  return configured ? HostNamesake::kYes : HostNamesake::kNo;
}

// Runs the archiver from each directory of the search in turn until one
// attempt finds the program (any result but 2). *tried lists the
// directories, for the diagnostic when none held it. Directories whose
// program path would not fit, and the current directory while it is the
// temporary base or the work directory, are passed over as not holding
// the program. The code of the last attempt: 2 when none found it.
int RunArchiver(RunState& rs, const Text<13>& lzh_program, const Text<13>& zip_program,
                const TailText& tail, std::string* tried) {
  int code = kDosFileNotFound;
  ProgramSearch search;
  StartProgramSearch(search, rs.dos->GetEnv("PATH"));
  Text255 prefix;
  while (NextSearchDir(search, &prefix)) {
    if (rs.CurExt != ".LZH" && rs.CurExt != ".ZIP") continue;
    const Text<13>& name = rs.CurExt == ".LZH" ? lzh_program : zip_program;
    PathText program;
    if (RefusedSearchDir(rs, prefix) || !BuildProgramPath(rs, prefix, name.View(), &program)) {
      code = kDosFileNotFound;
      continue;
    }
    if (!tried->empty()) *tried += ", ";
    *tried += TriedDir(rs, prefix);
    const bool configured = rs.CurExt == ".LZH" ? rs.LzhToolSet : rs.ZipToolSet;
    code = rs.dos->RunProgram(program.View(), tail.View(), NamesakeFor(configured));
    if (code != kDosFileNotFound) break;
  }
  return code;
}

// The work directory for this archive, made when missing: false when it
// cannot be had as an empty directory of this user's own.
bool PrepareWorkDir(RunState& rs) {
  DosSearchHit hit;
  if (rs.dos->FindFirst(rs.WorkDir.View(), kMaskDirectories, &hit) == kDosOk) {
    // Left from before: what the last clean-up could not remove would be
    // taken for this archive's files.
    CleanWorkDir(rs);
    if (rs.dos->FindFirst(rs.WorkDir.View(), kMaskDirectories, &hit) == kDosOk &&
        WorkDirUsable(rs)) {
      Diagnose(rs, "the work directory " + DosAndHostPath(rs, rs.WorkDir.View()) +
                       " cannot be emptied; the archive " +
                       DosAndHostPath(rs, rs.ArchivePath.View()) + " is skipped");
      return false;
    }
  }
  if (!WorkDirUsable(rs)) return false;
  CheckFreeSpace(rs);
  // It may be there already; CheckOwnDir, next, decides whether it serves.
  (void)rs.dos->MakeDir(rs.WorkDir.View());
  if (rs.dos->CheckOwnDir(rs.WorkDir.View()) != kDosOk) {
    // Something else took its place: never unpack into it.
    rs.WorkDirState = kWorkDirNotOwn;
    ReportWorkDirUnusable(rs);
    return false;
  }
  return true;
}

// How the run of the archiver went, when it did not go well.
std::string ArchiverOutcome(RunState& rs, int code, int status) {
  if (code != kDosOk) return "could not be run (" + WhyFailed(rs, code, "") + ")";
  return "could not unpack it (it ended with status " + std::to_string(status) + ")";
}

// The archive's road inside the work directory: unpacked, its image
// picked, the image's author found and the archive filed under it. Every
// way out passes OpenArchive's clean-up.
FileOutcome UnpackAndFile(RunState& rs) {
  Text<13> lzh_program = rs.LzhToolSet ? rs.LzhTool.View() : "LHA.EXE";
  Text<13> zip_program = rs.ZipToolSet ? rs.ZipTool.View() : "PKUNZIP.EXE";

  SplitCurrentPath(rs);
  rs.ArchivePath = rs.CurrentPath;

  if (!WorkDirUsable(rs)) {
    ReportWorkDirUnusable(rs);
    return Outcome(FileResult::kSkipped);
  }

  // A tail cut short would name another directory to unpack into.
  Text255 whole_tail = ArchiverTail(rs);
  if (whole_tail.Length() > kTailBound) {
    Diagnose(rs, "the archiver's command line for " + DosAndHostPath(rs, rs.ArchivePath.View()) +
                     " would be " + std::to_string(whole_tail.Length()) + " bytes, more than " +
                     std::to_string(kTailBound) + "; the archive is skipped");
    return Outcome(FileResult::kSkipped);
  }
  TailText tail = whole_tail;

  if (!PrepareWorkDir(rs)) return Outcome(FileResult::kSkipped);

  // A signal that ends the run while the archiver works leaves no work
  // directory behind.
  rs.dos->NoteWorkDir(rs.WorkDir.View());

  std::string tried;
  const int run_code = RunArchiver(rs, lzh_program, zip_program, tail, &tried);
  const std::string_view program = (rs.CurExt == ".LZH" ? lzh_program : zip_program).View();
  const std::string archive = DosAndHostPath(rs, rs.ArchivePath.View());
  if (run_code == kDosFileNotFound) {
    // No archiver anywhere: the archive itself is filed, as a file that is
    // no image.
    if (!rs.ArchiverMissingReported) {
      Diagnose(rs, std::string(program) + " was found in none of the directories tried (" + tried +
                       "); archives are filed under etc without being unpacked");
      rs.ArchiverMissingReported = true;
    }
    // Filed, but not by the author of its images as asked.
    FileOutcome filed = ClassifyByAuthor(rs);
    filed.status = FirstStatus(filed.status, kStatusNotDone);
    return filed;
  }
  const int archiver_status = rs.dos->ChildExitStatus();
  const bool unpacked = run_code == kDosOk && archiver_status == 0;
  // Whatever comes of the archive now, the archiver unpacked it.
  auto counted = [unpacked](FileOutcome outcome) {
    outcome.counts.unpacked = unpacked;
    return outcome;
  };

  // A work directory that cannot be entered holds no image; searching the
  // current directory instead would pick up files that are not ours.
  if (rs.dos->ChangeDir(rs.WorkDir.View()) != kDosOk) {
    Diagnose(rs, archive + " is left where it is: the work directory " +
                     DosAndHostPath(rs, rs.WorkDir.View()) + " cannot be entered");
    return counted(Outcome(FileResult::kSkipped));
  }

  // The image scan: the first table extension of which the work directory
  // holds a file; of those files, the one the search returns last.
  bool matched = false;
  for (int k = 1; k <= rs.LoaderCount && !matched; ++k) {
    Text255 ext = "." + rs.LoaderTable[k].ext;
    FindLastWithExt(rs, ext.View());
    matched = rs.CurExt == ext;
  }
  if (!matched) {
    if (rs.LoaderCount == 0) {
      // Start-up asks for viewer lines only when an argument shows
      // archives; one deeper in a tree (-r) meets a pixo.def without them.
      Diagnose(rs, archive +
                       " is left where it is: " + DosAndHostPath(rs, DefPathInUse(rs).View()) +
                       " defines no viewer line (*EXT=PROGRAM), whose extensions tell which file "
                       "of an archive is its image");
      FileOutcome skipped = Outcome(FileResult::kSkipped);
      skipped.status = kExitConfig;
      return counted(skipped);
    }
    if (unpacked) {
      std::string kinds;
      for (int k = 1; k <= rs.LoaderCount; ++k) {
        kinds += (k > 1 ? ", ." : ".") + std::string(rs.LoaderTable[k].ext.View());
      }
      Diagnose(rs, archive + " holds no image (no file " + kinds +
                       " after unpacking); it is left where it is");
    } else {
      Diagnose(rs, archive + " is left where it is: " + std::string(program) + " " +
                       ArchiverOutcome(rs, run_code, archiver_status) + " and left no image");
    }
    return counted(Outcome(FileResult::kSkipped));
  }
  if (archiver_status != 0) {
    Diagnose(rs, archive + ": " + std::string(program) + " ended with status " +
                     std::to_string(archiver_status) + "; the image it left decides the author");
  }
  if (auto stop = FindAuthor(rs)) return counted(*stop);
  // The image decided the author; the archive is filed.
  rs.CurrentPath = rs.ArchivePath;
  return counted(FileIntoDestination(rs));
}

}  // namespace

FileOutcome OpenArchive(RunState& rs) {
  const FileOutcome outcome = UnpackAndFile(rs);
  CleanWorkDir(rs);
  return outcome;
}

void FindLastWithExt(RunState& rs, std::string_view ext) {
  Text255 pattern = "*" + Text255(ext);
  DosSearchHit hit;
  for (int code = rs.dos->FindFirst(pattern.View(), kMaskFiles, &hit); code == kDosOk;
       code = rs.dos->FindNext(&hit)) {
    rs.CurrentPath = rs.WorkDir + "\\" + hit.name;
  }
  SplitCurrentPath(rs);
}

}  // namespace pixo
