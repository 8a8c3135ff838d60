#include "archive/open_archive.h"

#include "author/classify.h"
#include "filing/free_space.h"
#include "startup/work_dir.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/path_search.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// A name of up to 12 bytes must fit behind WorkDir and a `\` in the
// 79 bytes of CurrentPath, or no unpacked file could be named.
constexpr int kLongestUsableWorkDir = 79 - 1 - 12;

// A directory prefix of a program search as a diagnostic shows it.
std::string TriedDir(RunState& rs, const Text255& prefix) {
  if (prefix.Empty()) {
    Text255 current;
    rs.dos->GetCurrentDir(0, &current);
    return "the current directory " + DosAndHostPath(rs, current.View());
  }
  return DosAndHostPath(rs, prefix.View());
}

// Runs the archiver from each directory of the search in turn until one
// attempt finds the program (any result but 2). *tried lists the
// directories, for the diagnostic when none held it.
void RunArchiver(RunState& rs, const Text<13>& lzh_program, const Text<13>& zip_program,
                 std::string* tried) {
  ProgramSearch search;
  StartProgramSearch(search, rs.dos->GetEnv("PATH"));
  Text255 prefix;
  while (NextSearchDir(search, &prefix)) {
    if (!tried->empty()) *tried += ", ";
    *tried += TriedDir(rs, prefix);
    if (rs.CurExt == ".LZH") {
      Text<79> program = prefix + lzh_program;
      Text<126> tail = "e -n2 " + rs.CurrentPath + " " + rs.WorkDir + "\\";
      rs.DosErrorCode = rs.dos->RunProgram(program.View(), tail.View());
    } else if (rs.CurExt == ".ZIP") {
      Text<79> program = prefix + zip_program;
      Text<126> tail = "e " + rs.WorkDir + "\\ " + rs.CurrentPath + ">null";
      rs.DosErrorCode = rs.dos->RunProgram(program.View(), tail.View());
    }
    if (rs.DosErrorCode != kDosFileNotFound) break;
  }
}

// How the run of the archiver went, when it did not go well.
std::string ArchiverOutcome(RunState& rs, int code, int status) {
  if (code != kDosOk) return "could not be run (" + WhyFailed(rs, code, "") + ")";
  return "could not unpack it (it ended with status " + std::to_string(status) + ")";
}

}  // namespace

void OpenArchive(RunState& rs) {
  Text<13> lzh_program = rs.LzhToolSet ? rs.LzhTool.View() : "LHA.EXE";
  Text<13> zip_program = rs.ZipToolSet ? rs.ZipTool.View() : "PKUNZIP.EXE";

  SplitCurrentPath(rs);
  rs.ArchivePath = rs.CurrentPath;

  if (rs.WorkDir.Length() > kLongestUsableWorkDir) {
    // The unpacked files could not be named: say so once and skip archives.
    if (!rs.WorkDirTooLongReported) {
      Diagnose(rs, "the work directory " + DosAndHostPath(rs, rs.WorkDir.View()) +
                       " is too long to name the files unpacked into it; archives are skipped");
      rs.WorkDirTooLongReported = true;
    }
    return;
  }

  // The work directory, made when missing.
  DosSearchHit hit;
  rs.DosErrorCode = rs.dos->FindFirst(rs.WorkDir.View(), kMaskDirectories, &hit);
  if (rs.DosErrorCode != kDosOk) {
    CheckFreeSpace(rs);
    rs.dos->MakeDir(rs.WorkDir.View());
  }
  // A signal that ends the run while the archiver works leaves no work
  // directory behind.
  rs.dos->NoteWorkDir(rs.WorkDir.View());

  std::string tried;
  RunArchiver(rs, lzh_program, zip_program, &tried);
  const std::string_view program = (rs.CurExt == ".LZH" ? lzh_program : zip_program).View();
  const std::string archive = DosAndHostPath(rs, rs.ArchivePath.View());
  if (rs.DosErrorCode == kDosFileNotFound) {
    // No archiver anywhere: the archive itself is filed, as a file that is
    // no image.
    if (!rs.ArchiverMissingReported) {
      Diagnose(rs, std::string(program) + " was found in none of the directories tried (" + tried +
                       "); archives are filed under etc without being unpacked");
      rs.ArchiverMissingReported = true;
    }
    ClassifyByAuthor(rs);
    return;
  }
  const int run_code = rs.DosErrorCode;
  const int archiver_status = rs.dos->ChildExitStatus();
  if (run_code == kDosOk && archiver_status == 0) ++rs.Tally.unpacked;

  // A work directory that cannot be entered holds no image; searching the
  // current directory instead would pick up files that are not ours.
  if (rs.dos->ChangeDir(rs.WorkDir.View()) != kDosOk) {
    Diagnose(rs, archive + " is left where it is: the work directory " +
                     DosAndHostPath(rs, rs.WorkDir.View()) + " cannot be entered");
    return;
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
    if (run_code == kDosOk && archiver_status == 0) {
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
    CleanWorkDir(rs);
    return;
  }
  if (archiver_status != 0) {
    Diagnose(rs, archive + ": " + std::string(program) + " ended with status " +
                     std::to_string(archiver_status) + "; the image it left decides the author");
  }
  ClassifyByAuthor(rs);
}

void FindLastWithExt(RunState& rs, std::string_view ext) {
  Text255 pattern = "*" + Text255(ext);
  DosSearchHit hit;
  rs.DosErrorCode = rs.dos->FindFirst(pattern.View(), kMaskFiles, &hit);
  while (rs.DosErrorCode == kDosOk) {
    rs.CurrentPath = rs.WorkDir + "\\" + hit.name;
    rs.DosErrorCode = rs.dos->FindNext(&hit);
  }
  SplitCurrentPath(rs);
}

}  // namespace pixo
