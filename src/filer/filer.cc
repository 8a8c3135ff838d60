#include "filer/filer.h"

#include <string>

#include "author/classify.h"
#include "filer/console_escape.h"
#include "filer/launch_viewer.h"
#include "filing/copy_proof.h"
#include "filing/destination.h"
#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/free_space.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// Files the shown file: by its author with -n, otherwise straight into
// the destination.
FileOutcome FileShownFile(RunState& rs) {
  return rs.options.file_by_author ? ClassifyByAuthor(rs) : FileIntoDestination(rs);
}

// Whether the shown file may go. After a move, and after a delete with -n
// (which files the file first), only when that filing made or proved a
// copy: a file that -s left out, or whose copy failed, may be the only one.
// A delete without -n files nothing and deletes.
bool MayDelete(const RunState& rs, bool moved, CopyProof proof) {
  if (proof == CopyProof::kProven) return true;
  return !moved && !rs.options.file_by_author;
}

// Why the shown file stays, for its line on standard error.
std::string WhyNotDeleted(CopyProof proof) {
  if (proof == CopyProof::kNotFiled) return "nothing was filed, so it may be the only copy";
  return std::string(WhyKept(proof));
}

// Deletes the shown file after the delete or move key; `filed` is what
// came of its filing, `shown_file` the file as it was shown. What came of
// the file; a write-protected file ends the sweep.
FileOutcome DeleteShownFile(RunState& rs, const PathText& shown, const DosFileIdentity& shown_file,
                            bool moved, FileOutcome filed) {
  rs.PromptState = kPromptDeleting;
  rs.DeletePending = false;
  rs.CurrentPath = shown;
  PrintLine(rs, "");
  if (rs.options.file_by_author) {
    // After a move the file is filed a second time, by its author.
    const CopyProof earlier = filed.proof;
    filed = ClassifyBeforeErase(rs);
    filed.proof = KeptProof(earlier, filed.proof);
  }
  // Filing with -a leaves CurrentPath on the last companion it copied;
  // only the shown file is ever deleted.
  rs.CurrentPath = shown;
  ConsoleEscape(rs, kCursorDown);
  const CopyProof proof = filed.proof;
  const bool may_delete = MayDelete(rs, moved, proof);
  if (!may_delete) {
    // The only copy stays, and so does its entry.
    Diagnose(rs, DosAndHostPath(rs, shown.View()) + " was not deleted: " + WhyNotDeleted(proof));
    return Worse(filed, {moved ? FileResult::kNotCopied : FileResult::kSkipped, kStatusNotDone});
  }
  // Only the file the user saw goes: not one that took its name since.
  int code = rs.dos->DeleteIfSame(rs.CurrentPath.View(), shown_file);
  if (code == kDosChangedSinceRead) {
    Diagnose(rs,
             DosAndHostPath(rs, shown.View()) + " was not deleted: it changed since pixo read it");
    return Worse(filed, Outcome(FileResult::kSkipped));
  }
  if (code == kDosAccessDenied) {
    PrintLine(rs, "this file is write protected!");
    filed.ends_sweep = true;
    rs.RunEnded = true;
    return filed;
  }
  if (code != kDosOk) {
    // Gone meanwhile, or the disk refused: the entry stays and the run goes on.
    Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) + " was not deleted (DOS error " +
                     std::to_string(code) + ")");
    return Worse(filed, Outcome(FileResult::kSkipped));
  }
  PrintLine(rs, "this file deleted!");
  ++rs.DeletedCount;
  if (rs.FileIndex > 0) rs.FileList[rs.FileIndex].Clear();
  return filed;
}

}  // namespace

FileOutcome VisitFile(RunState& rs) {
  rs.BackRequested = false;
  rs.DeletePending = false;
  const FileOutcome passed = Outcome(FileResult::kLeftOut);
  if (rs.CurrentPath.Empty()) return passed;
  // The file as it is when it is shown: what d or m may delete. A file
  // that cannot be identified gets an empty identity, which no file has.
  DosFileIdentity shown_file;
  (void)rs.dos->IdentifyEntry(rs.CurrentPath.View(), &shown_file);
  switch (LaunchViewer(rs)) {
    case ViewerLaunch::kShown:
      break;
    case ViewerLaunch::kNoViewer:
      return passed;
    case ViewerLaunch::kEndsTheRun:
      // No file after this one could be shown either: the run ends, with
      // status 1 unless an earlier file's applies.
      rs.RunEnded = true;
      return {FileResult::kSkipped, kExitViewerMissing, true};
  }
  const PathText shown = rs.CurrentPath;

  ConsoleEscape(rs, kCursorDown);
  PrintLine(rs, "");
  PrintLine(rs, rs.CurrentPath + " displayed");
  PrintLine(rs, rs.options.destination + " Free " +
                    DecimalText(DiskFreeBytes(rs, rs.options.dest_drive)) + " bytes ");
  rs.PromptText = lines::kPrompt;
  ShowPrompt(rs, rs.PromptText.View());
  rs.VisitResult = kVisitDone;

  bool moved = false;
  FileOutcome filed = passed;
  do {
    uint8_t key = ReadKeyNoEcho(rs);
    rs.PromptState = kPromptWaiting;
    switch (key) {
      case '?':
        ShowFilerHelp(rs);
        break;
      case 'q':
      case 'Q':
      case 0x03:
        ConsoleEscape(rs, kCursorDown);
        ConsoleEscape(rs, kDeleteLine);
        PrintLine(rs, "end No." + DecimalText(rs.FileIndex - rs.DeletedCount));
        rs.RunEnded = true;
        return {FileResult::kLeftOut, 0, true};
      case 'b':
      case 'B':
      case 0x08:
        rs.BackRequested = true;
        rs.VisitResult = kVisitBack;
        return passed;
      case 'd':
      case 'D':
        rs.DeletePending = true;
        rs.PromptState = kPromptAnswered;
        break;
      case 'm':
      case 'M':
        rs.DeletePending = true;
        rs.PromptState = kPromptAnswered;
        moved = true;
        PrintLine(rs, "");
        filed = FileBeforeErase(rs);
        break;
      case ' ':
      case 'n':
      case 'N':
        return passed;
      case 'y':
      case 'Y':
      case 0x0D:
        rs.PromptState = kPromptAnswered;
        PrintLine(rs, "");
        filed = FileShownFile(rs);
        break;
      default:
        break;  // not a key of the prompt (also the zero byte of a two-byte key)
    }
  } while (rs.PromptState != kPromptAnswered);

  if (rs.DeletePending) return DeleteShownFile(rs, shown, shown_file, moved, filed);
  return filed;
}

FileOutcome RunFilerLoop(RunState& rs) {
  FileOutcome outcome = Outcome(FileResult::kLeftOut);
  for (;;) {
    outcome = Worse(outcome, VisitFile(rs));
    // The last entry (or a single named file) ends the run, whatever the key.
    if (outcome.ends_sweep || rs.FileCount <= rs.FileIndex) {
      outcome.ends_sweep = true;
      return outcome;
    }
    if (rs.BackRequested) {
      do {
        if (rs.FileIndex <= 1) return outcome;
        --rs.FileIndex;
      } while (rs.FileList[rs.FileIndex].Empty());
      rs.BackRequested = false;
    }
    rs.CurrentPath = rs.SourceDir + rs.FileList[rs.FileIndex];
    if (rs.VisitResult == kVisitDone) return outcome;
  }
}

void ShowFilerHelp(RunState& rs) {
  ConsoleEscape(rs, kDeleteLine);
  ConsoleEscape(rs, kCursorDown);
  // Each key line: the key, then three half-width middle dots (0xA5).
  PrintLine(rs, "filer mode help message");
  PrintLine(rs, " y \xa5\xa5\xa5 copy this file");
  PrintLine(rs, " n \xa5\xa5\xa5 next file search");
  PrintLine(rs, " b \xa5\xa5\xa5 back file search");
  PrintLine(rs, " d \xa5\xa5\xa5 delete this file");
  PrintLine(rs, " m \xa5\xa5\xa5 move this file");
  ConsoleEscape(rs, kCursorDown);
  ShowPrompt(rs, rs.PromptText.View());
}

void ShowPrompt(RunState& rs, std::string_view text) {
  Text255 copy(text);
  Print(rs, copy);
  rs.dos->FlushStdOut();
}

uint8_t ReadKeyNoEcho(RunState& rs) {
  return rs.dos->ReadKey();
}

}  // namespace pixo
