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

// Runs the archiver from each directory of the search in turn until one
// attempt finds the program (any result but 2).
void RunArchiver(RunState& rs, const Text<13>& lzh_program, const Text<13>& zip_program) {
  ProgramSearch search;
  StartProgramSearch(search, rs.dos->GetEnv("PATH"));
  Text255 prefix;
  while (NextSearchDir(search, &prefix)) {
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

  RunArchiver(rs, lzh_program, zip_program);
  if (rs.DosErrorCode == kDosFileNotFound) {
    // No archiver anywhere: the archive itself is filed, as a file that is
    // no image.
    ClassifyByAuthor(rs);
    return;
  }

  // A work directory that cannot be entered holds no image; searching the
  // current directory instead would pick up files that are not ours.
  if (rs.dos->ChangeDir(rs.WorkDir.View()) != kDosOk) return;

  // The image scan: the first table extension of which the work directory
  // holds a file; of those files, the one the search returns last.
  bool matched = false;
  for (int k = 1; k <= rs.LoaderCount && !matched; ++k) {
    Text255 ext = "." + rs.LoaderTable[k].ext;
    FindLastWithExt(rs, ext.View());
    matched = rs.CurExt == ext;
  }
  if (!matched) {
    CleanWorkDir(rs);
    return;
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
