#include "startup/file_sweep.h"

#include "archive/open_archive.h"
#include "author/classify.h"
#include "filer/filer.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// Fills FileList with every entry the pattern matches, in search order.
// The list holds kFileListCapacity names; a longer listing is cut there
// and says so, so that nothing is written past the table.
void ListPattern(RunState& rs) {
  DosSearchHit hit;
  rs.DosErrorCode = rs.dos->FindFirst(rs.CurrentPath.View(), kMaskEverything, &hit);
  while (rs.DosErrorCode == kDosOk) {
    if (rs.FileCount == kFileListCapacity) {
      Diagnose(rs, "the pattern matches more than " + std::to_string(kFileListCapacity) +
                       " files; only the first " + std::to_string(kFileListCapacity) +
                       " are handled");
      return;
    }
    ++rs.FileCount;
    rs.FileList[rs.FileCount] = hit.name;
    rs.DosErrorCode = rs.dos->FindNext(&hit);
  }
}

// Applies the -c start number once. False, after one line saying why,
// when it lies outside the list.
bool ApplyStartNumber(RunState& rs) {
  if (rs.ContinueNo == 0) return true;
  const int start = rs.ContinueNo;
  rs.ContinueNo = 0;
  const int index = rs.FileIndex + start - 1;
  if (index >= 1 && index <= rs.FileCount) {
    rs.FileIndex = static_cast<int16_t>(index);
    return true;
  }
  const char* where = start < 1 ? " is before the first of the " : " is past the ";
  Diagnose(rs, "start number " + std::to_string(start) + where + std::to_string(rs.FileCount) +
                   " files of the pattern");
  return false;
}

void SweepList(RunState& rs) {
  rs.FileIndex = 1;
  for (;;) {
    if (!ApplyStartNumber(rs)) return;
    // An entry emptied in filer mode is stepped over, one step only.
    if (rs.FileList[rs.FileIndex].Empty()) ++rs.FileIndex;
    // The step, or the filer walking the list, may leave it: nothing to read.
    if (rs.FileIndex < 1 || rs.FileIndex > rs.FileCount) return;
    rs.CurrentPath = rs.SourceDir + rs.FileList[rs.FileIndex];
    ProcessFile(rs);
    if (rs.FileIndex >= rs.FileCount || rs.FileIndex < 1) return;
    ++rs.FileIndex;
  }
}

}  // namespace

void RunFileSweep(RunState& rs) {
  SplitCurrentPath(rs);
  rs.CurrentPath = rs.CurDir + rs.CurName + (rs.CurExt.Empty() ? Text<4>(".MAG") : rs.CurExt);
  rs.SourceDir = rs.CurDir;
  rs.LzhMode = rs.CurExt == ".LZH";
  rs.ZipMode = rs.CurExt == ".ZIP";

  if (rs.CurrentPath.Contains("*")) {
    ListPattern(rs);
    if (rs.FileCount > 0) SweepList(rs);
  } else {
    // One path, wildcards "?" and all: no listing.
    rs.FileCount = 0;
    rs.FileIndex = 0;
    ProcessFile(rs);
  }
  EndProcess(rs, kExitOk);
}

void ProcessFile(RunState& rs) {
  if (rs.FilerMode) {
    RunFilerLoop(rs);
  } else if (rs.LzhMode || rs.ZipMode) {
    OpenArchive(rs);
  } else {
    ClassifyByAuthor(rs);
  }
}

}  // namespace pixo
