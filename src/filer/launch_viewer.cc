#include "filer/launch_viewer.h"

#include <string>

#include "filer/console_escape.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/path_search.h"
#include "state/program_path.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// The loader entry for the extension of CurrentPath: the first match; an
// empty extension ends the table. 0 when there is none.
int FindLoader(const RunState& rs) {
  for (int k = 1; k <= kLoaderCapacity; ++k) {
    const LoaderEntry& entry = rs.LoaderTable[k];
    if (entry.ext.Empty()) return 0;
    if (rs.CurExt == "." + entry.ext) return k;
  }
  return 0;
}

// The filer steps over a file that no viewer line covers; standard error
// says so once for each extension it meets.
void NoteUncovered(RunState& rs) {
  // UncoveredExts holds each extension reported, ";" after each.
  std::string key(rs.CurExt.View());
  key += ';';
  std::string reported(";");
  reported += rs.UncoveredExts.View();
  std::string wanted(";");
  wanted += key;
  if (reported.find(wanted) != std::string::npos) return;
  rs.UncoveredExts.Append(key);
  const std::string kind = rs.CurExt.Empty() ? std::string("files without an extension")
                                             : std::string(rs.CurExt.View()) + " files";
  Diagnose(rs, "no viewer line of pixo.def covers " + kind + " (such as " +
                   DosAndHostPath(rs, rs.CurrentPath.View()) + "); the filer steps over them");
}

}  // namespace

ViewerLaunch LaunchViewer(RunState& rs) {
  ProgramSearch search;
  StartProgramSearch(search, rs.dos->GetEnv("PATH"));
  SplitCurrentPath(rs);

  int k = FindLoader(rs);
  if (k == 0) {
    NoteUncovered(rs);
    rs.VisitResult = kVisitDone;
    return ViewerLaunch::kNoViewer;
  }
  const LoaderEntry& loader = rs.LoaderTable[k];

  // The directory the last loader ran from comes first, then the search
  // along PATH and the current directory.
  bool launched = false;
  std::string tried;  // for the diagnostic when no directory holds it
  for (;;) {
    if (!rs.LoaderDirKnown) {
      Text255 prefix;
      if (!NextSearchDir(search, &prefix)) break;
      rs.LoaderDir = prefix;
    }
    // A directory pixo must not run programs from, or whose program path
    // would not fit, holds no loader for this search.
    PathText program;
    if (RefusedSearchDir(rs, rs.LoaderDir) ||
        !BuildProgramPath(rs, rs.LoaderDir, loader.name.View(), &program)) {
      rs.LoaderDirKnown = false;
      continue;
    }
    if (!tried.empty()) tried += ", ";
    tried += rs.LoaderDir.Empty() ? std::string("the current directory")
                                  : DosAndHostPath(rs, rs.LoaderDir.View());
    ConsoleEscape(rs, kClearScreen);
    TailText tail = loader.args + " " + rs.CurrentPath;
    const int run_code = rs.dos->RunInteractiveProgram(program.View(), tail.View());
    if (run_code == kDosFileNotFound) {
      rs.LoaderDirKnown = false;
      continue;
    }
    if (run_code == kDosPathNotFound) {
      Diagnose(rs, "the viewer directory " + DosAndHostPath(rs, rs.LoaderDir.View()) +
                       " (from PATH or @EXEC= in pixo.def) does not exist; the run ends with "
                       "status 1");
      PrintLine(rs, lines::kPathError);
      PrintLine(rs, "path: " + rs.LoaderDir);
      return ViewerLaunch::kEndsTheRun;
    }
    // Any other result, also a program that could not start for want of
    // memory, counts as shown; the screen goes on as after a viewer, and
    // standard error says that nothing was shown.
    if (run_code != kDosOk) {
      Diagnose(rs, "the " + std::string(loader.ext.View()) + " viewer " +
                       DosAndHostPath(rs, program.View()) + " could not be started (DOS error " +
                       std::to_string(run_code) + "); the file was not shown");
    }
    launched = true;
    rs.LoaderDirKnown = true;
    break;
  }
  if (launched) return ViewerLaunch::kShown;
  Diagnose(rs, std::string(loader.name.View()) + ", the viewer for ." +
                   std::string(loader.ext.View()) +
                   " files, was found in none of the directories tried (" + tried +
                   "); the run ends with status 1");
  PrintLine(rs, loader.ext + "loader is not found!");
  return ViewerLaunch::kEndsTheRun;
}

}  // namespace pixo
