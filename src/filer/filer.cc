#include "filer/filer.h"

#include "author/classify.h"
#include "filer/console_escape.h"
#include "filer/launch_viewer.h"
#include "filing/copy_proof.h"
#include "filing/destination.h"
#include "state/diagnostic.h"
#include "state/free_space.h"
#include "state/run_error.h"

namespace pixo {

namespace {

constexpr char kPrompt[] = "do you copy this file ? ([y]/n/b/d/m/?)";

// Files the shown file: by its author with -n, otherwise straight into
// the destination.
void FileShownFile(RunState& rs) {
  if (rs.AlwaysNormal) {
    ClassifyByAuthor(rs);
  } else {
    FileIntoDestination(rs);
  }
}

// The shown file is filed ahead of its deletion: its copy must be proven.
void WaitForProof(RunState& rs, const Text<79>& shown) {
  rs.ProofFor = shown;
  rs.ProofResult = CopyProof::kNotFiled;
}

// Whether the shown file may go. After a move, only when its filing proved
// a copy in the destination; after a delete with -n, too, unless the
// classification filed nothing (an author that -s does not ask for): the
// user asked for the deletion. A delete without -n deletes.
bool MayDelete(const RunState& rs, bool moved) {
  if (rs.ProofResult == CopyProof::kProven) return true;
  if (moved) return false;
  return !rs.AlwaysNormal || rs.ProofResult == CopyProof::kNotFiled;
}

// Deletes the shown file after the delete or move key.
void DeleteShownFile(RunState& rs, const Text<79>& shown, const DosFileIdentity& shown_file,
                     bool moved) {
  rs.PromptState = kPromptDeleting;
  rs.DeletePending = false;
  rs.CurrentPath = shown;
  PrintLine(rs, "");
  if (rs.AlwaysNormal) ClassifyByAuthor(rs);
  // Filing with -a leaves CurrentPath on the last companion it copied;
  // only the shown file is ever deleted.
  rs.CurrentPath = shown;
  ConsoleEscape(rs, kCursorDown);
  const bool may_delete = MayDelete(rs, moved);
  const CopyProof proof = rs.ProofResult;
  rs.ProofFor.Clear();
  if (!may_delete) {
    // The only copy stays, and so does its entry.
    Diagnose(rs,
             DosAndHostPath(rs, shown.View()) + " was not deleted: " + std::string(WhyKept(proof)));
    return;
  }
  // Only the file the user saw goes: not one that took its name since.
  int code = rs.dos->DeleteIfSame(rs.CurrentPath.View(), shown_file);
  if (code == kDosChangedSinceRead) {
    Diagnose(rs,
             DosAndHostPath(rs, shown.View()) + " was not deleted: it changed since pixo read it");
    return;
  }
  if (code == kDosAccessDenied) {
    PrintLine(rs, "this file is write protected!");
    EndProcess(rs, kExitOk);
  }
  if (code != kDosOk) {
    // Gone meanwhile, or the disk refused: the entry stays and the run goes on.
    Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) + " was not deleted (DOS error " +
                     std::to_string(code) + ")");
    return;
  }
  PrintLine(rs, "this file deleted!");
  ++rs.DeletedCount;
  if (rs.FileIndex > 0) rs.FileList[rs.FileIndex].Clear();
}

}  // namespace

void VisitFile(RunState& rs) {
  rs.BackRequested = false;
  rs.DeletePending = false;
  if (rs.CurrentPath.Empty()) return;
  // The file as it is when it is shown: what d or m may delete.
  DosFileIdentity shown_file;
  (void)rs.dos->IdentifyEntry(rs.CurrentPath.View(), &shown_file);
  if (!LaunchViewer(rs)) return;
  const Text<79> shown = rs.CurrentPath;

  ConsoleEscape(rs, kCursorDown);
  PrintLine(rs, "");
  PrintLine(rs, rs.CurrentPath + " displayed");
  PrintLine(rs, rs.DestDir + " Free " + DecimalText(DiskFreeBytes(rs, rs.DestDrive)) + " bytes ");
  rs.PromptText = kPrompt;
  ShowPrompt(rs, rs.PromptText.View());
  rs.VisitResult = kVisitDone;

  bool moved = false;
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
        EndProcess(rs, kExitOk);
      case 'b':
      case 'B':
      case 0x08:
        rs.BackRequested = true;
        rs.VisitResult = kVisitBack;
        return;
      case 'd':
      case 'D':
        rs.DeletePending = true;
        rs.PromptState = kPromptAnswered;
        if (rs.AlwaysNormal) WaitForProof(rs, shown);
        break;
      case 'm':
      case 'M':
        rs.DeletePending = true;
        rs.PromptState = kPromptAnswered;
        moved = true;
        WaitForProof(rs, shown);
        PrintLine(rs, "");
        FileIntoDestination(rs);
        break;
      case ' ':
      case 'n':
      case 'N':
        return;
      case 'y':
      case 'Y':
      case 0x0D:
        rs.PromptState = kPromptAnswered;
        PrintLine(rs, "");
        FileShownFile(rs);
        break;
      default:
        break;  // not a key of the prompt (also the zero byte of a two-byte key)
    }
  } while (rs.PromptState != kPromptAnswered);

  if (rs.DeletePending) DeleteShownFile(rs, shown, shown_file, moved);
}

void RunFilerLoop(RunState& rs) {
  for (;;) {
    VisitFile(rs);
    // The last entry (or a single named file) ends the run, whatever the key.
    if (rs.FileCount <= rs.FileIndex) EndProcess(rs, kExitOk);
    if (rs.BackRequested) {
      do {
        if (rs.FileIndex <= 1) return;
        --rs.FileIndex;
      } while (rs.FileList[rs.FileIndex].Empty());
      rs.BackRequested = false;
    }
    rs.CurrentPath = rs.SourceDir + rs.FileList[rs.FileIndex];
    if (rs.VisitResult == kVisitDone) return;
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
