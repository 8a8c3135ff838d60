#include "startup/file_sweep.h"

#include "archive/open_archive.h"
#include "author/classify.h"
#include "filer/filer.h"
#include "platform/dos_path.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// Fills FileList with every entry the pattern matches, in search order,
// however many there are. The code of the first search. Only the names are
// kept: nothing else of an entry is asked for.
int ListPattern(RunState& rs) {
  DosSearchHit hit;
  rs.FileList.Reset();
  rs.FileCount = 0;  // a pattern swept before may have listed files
  const int first_code = rs.dos->FindFirstName(rs.CurrentPath.View(), kMaskEverything, &hit);
  for (int code = first_code; code == kDosOk; code = rs.dos->FindNext(&hit)) {
    rs.FileList.Append(hit.name);
    rs.FileCount = rs.FileList.Size();
  }
  return first_code;
}

// Applies the -c start number once. False, after one line saying why,
// when it lies outside the list.
bool ApplyStartNumber(RunState& rs, int16_t* start_number) {
  if (*start_number == 0) return true;
  const int start = *start_number;
  *start_number = 0;
  const int index = rs.FileIndex + start - 1;
  if (index >= 1 && index <= rs.FileCount) {
    rs.FileIndex = index;
    return true;
  }
  const char* where = start < 1 ? " is before the first of the " : " is past the ";
  Diagnose(rs, "start number " + std::to_string(start) + where + std::to_string(rs.FileCount) +
                   " files of the pattern");
  return false;
}

// The directory part of the pattern as a path of its own: without its
// last `\` unless that is the root's.
std::string PatternDir(const RunState& rs) {
  std::string dir(rs.SourceDir.View());
  if (dir.size() > 3 && EndsWithSeparator(dir)) {
    dir.pop_back();
  }
  return dir;
}

// A pattern that lists nothing says where it looked, or why it could not.
// A directory or drive that is not there is a source not found: status 1.
void ReportEmptyListing(RunState& rs, int search_code) {
  const std::string pattern(rs.CurrentPath.View());
  const std::string dir = PatternDir(rs);
  std::string drive = DriveProblem(rs, DriveOfPath(dir));
  if (!drive.empty()) {
    Diagnose(rs, "no file matches " + pattern + ": " + drive);
    rs.Tally.status = FirstStatus(rs.Tally.status, kStatusNotDone);
  } else if (search_code == kDosPathNotFound) {
    Diagnose(rs, "no file matches " + pattern + ": the directory " + DosAndHostPath(rs, dir) +
                     " does not exist");
    rs.Tally.status = FirstStatus(rs.Tally.status, kStatusNotDone);
  } else {
    Diagnose(rs, "no file matches " + pattern + " in " + DosAndHostPath(rs, dir));
  }
}

// An archive that a pattern of another extension lists is filed as it
// stands, under etc: its images are not looked at.
void NoteArchiveOutsideArchiveMode(RunState& rs) {
  // The split FindAuthor takes next, taken once.
  SplitCurrentPath(rs);
  const std::string_view ext = rs.CurExt.View();
  if (ext != ".LZH" && ext != ".ZIP") return;
  Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                   (ext == ".LZH" ? " is an LZH" : " is a ZIP") +
                   " archive met by a pattern that is not an archive pattern; it is filed under "
                   "etc as it stands (to file it by author, use a pattern ending in " +
                   std::string(ext) + ")");
}

// Hands the file in CurrentPath to its road and counts what came of it.
// False when the sweep ends here.
bool HandleFile(RunState& rs) {
  const PathText handled = rs.CurrentPath;
  const FileOutcome outcome = ProcessFile(rs);
  NoteOutcome(rs, outcome, handled);
  return !outcome.ends_sweep;
}

void SweepList(RunState& rs, int16_t* start_number) {
  rs.FileIndex = 1;
  for (;;) {
    if (!ApplyStartNumber(rs, start_number)) return;
    // An entry emptied in filer mode is stepped over, one step only.
    if (rs.FileList[rs.FileIndex].Empty()) ++rs.FileIndex;
    // The step, or the filer walking the list, may leave it: nothing to read.
    if (rs.FileIndex < 1 || rs.FileIndex > rs.FileCount) return;
    rs.CurrentPath = rs.SourceDir + rs.FileList[rs.FileIndex];
    if (!HandleFile(rs)) return;
    if (rs.FileIndex >= rs.FileCount || rs.FileIndex < 1) return;
    ++rs.FileIndex;
  }
}

}  // namespace

void SweepPattern(RunState& rs, int16_t* start_number) {
  SplitCurrentPath(rs);
  rs.CurrentPath = rs.CurDir + rs.CurName + (rs.CurExt.Empty() ? Text<4>(".MAG") : rs.CurExt);
  rs.SourceDir = rs.CurDir;
  rs.LzhMode = rs.CurExt == ".LZH";
  rs.ZipMode = rs.CurExt == ".ZIP";

  rs.Tally.sweeping = !rs.options.filer_mode;

  if (rs.CurrentPath.Contains("*")) {
    const int search_code = ListPattern(rs);
    if (rs.FileCount > 0) {
      SweepList(rs, start_number);
    } else {
      ReportEmptyListing(rs, search_code);
    }
  } else {
    // One path, wildcards "?" and all: no listing.
    rs.FileCount = 0;
    rs.FileIndex = 0;
    (void)HandleFile(rs);  // one file: the sweep ends after it either way
  }
}

void SweepPattern(RunState& rs) {
  int16_t start_number = rs.options.start_number;
  SweepPattern(rs, &start_number);
}

FileOutcome ProcessFile(RunState& rs) {
  if (rs.options.filer_mode) return RunFilerLoop(rs);
  if (rs.LzhMode || rs.ZipMode) return OpenArchive(rs);
  NoteArchiveOutsideArchiveMode(rs);
  return ClassifyByAuthor(rs);
}

}  // namespace pixo
