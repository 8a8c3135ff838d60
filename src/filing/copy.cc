#include "filing/copy.h"

#include "filing/copy_proof.h"
#include "filing/dest_dir.h"
#include "filing/not_copied.h"
#include "platform/dos_path.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/free_space.h"
#include "state/run_error.h"
#include "state/work_dir.h"

namespace pixo {

namespace {

// The name itself and .000 to .009: a name takes ten collision extensions.
constexpr int kCollisionExtensions = 10;

void CloseFile(RunState& rs, DosHandle* handle, std::string_view where, std::string_view path) {
  int code = rs.dos->Close(*handle);
  *handle = -1;
  if (code != kDosOk) RunError(rs, code, where, path);
}

void BuildTargetPath(RunState& rs) {
  Text255 target = rs.DestDir + DestSeparator(rs);
  if (!rs.UserName.Empty()) target = target + rs.UserName + "\\";
  rs.TargetPath = target + rs.CurName + rs.CurExt;
}

// True when the probe (the open present candidate) has the source's packed
// date-time and size: the same file, already filed. The sizes are the real
// ones, not the capped ones the DOS view shows.
bool ProbeIsSameFile(RunState& rs) {
  uint32_t source_time = 0;
  uint32_t probe_time = 0;
  rs.dos->GetFileTime(rs.SourceFile, &source_time);  // 0 on failure, unchecked
  rs.dos->GetFileTime(rs.ProbeFile, &probe_time);
  if (source_time != probe_time) return false;
  DosFileIdentity probe;
  DosFileIdentity source;
  int code = rs.dos->Identify(rs.ProbeFile, &probe);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/probe size", rs.TargetPath.View());
  code = rs.dos->Identify(rs.SourceFile, &source);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  return probe.size == source.size;
}

// What the file that stays proves: a copy only when it is another file than
// the source and holds the same bytes. Asked only where the source is to be
// erased, since it reads both files.
CopyProof ProofOfStayingFile(RunState& rs) {
  DosFileIdentity probe;
  DosFileIdentity source;
  if (rs.dos->Identify(rs.ProbeFile, &probe) != kDosOk ||
      rs.dos->Identify(rs.SourceFile, &source) != kDosOk) {
    return CopyProof::kOtherBytes;
  }
  if (probe.SameFileAs(source) || !rs.dos->ProvenApart(rs.ProbeFile, rs.SourceFile)) {
    return CopyProof::kSameFile;
  }
  return SameBytes(rs, rs.SourceFile, rs.ProbeFile) ? CopyProof::kProven : CopyProof::kOtherBytes;
}

enum class Candidate { kFree, kSameFile, kTaken };

// Looks at TargetPath. Any entry that is there counts as present, whatever
// its attribute word: a file is compared with the source, a directory is
// always taken; nothing is ever created over an existing entry.
Candidate ExamineCandidate(RunState& rs) {
  rs.DosErrorCode = rs.dos->GetAttr(rs.TargetPath.View(), &rs.AttrWord);
  if (rs.DosErrorCode != kDosOk) return Candidate::kFree;
  if (rs.AttrWord & kAttrDirectory) return Candidate::kTaken;
  int code = rs.dos->OpenRead(rs.TargetPath.View(), &rs.ProbeFile);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/open probe", rs.TargetPath.View());
  if (ProbeIsSameFile(rs)) return Candidate::kSameFile;
  CloseFile(rs, &rs.ProbeFile, "CopyOneFile/close probe", rs.TargetPath.View());
  return Candidate::kTaken;
}

// Drops the target being written: an incomplete copy never takes its
// name, where it would later pass for a different file. On the way to
// ending the run with a service's error code, which must stay the exit
// status, so a failure here is not reported.
void DropPartialTarget(RunState& rs) {
  rs.dos->Discard(rs.TargetFile);
  rs.TargetFile = -1;
}

void WriteProgressText(RunState& rs) {
  if (rs.FilerMode) {
    PrintLine(rs, "file copying now!");
    return;
  }
  int32_t size = 0;
  int code = rs.dos->FileSize(rs.SourceFile, &size);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  // The arrow is the double-byte "→" with a space on each side.
  Text255 line = ExpandPath(*rs.dos, rs.CurrentPath.View()) + " \x81\xa8 " + rs.TargetPath + "  " +
                 DecimalText(size) + " bytes copying! ";
  Print(rs, line);
  // The line stays open while the copy runs; show it before.
  rs.dos->FlushStdOut();
}

// The block loop. True when the copy is complete; false after a short
// write (a full disk). A failed read or write ends the run.
bool CopyBlocks(RunState& rs) {
  for (;;) {
    uint16_t got = 0;
    int code = rs.dos->Read(rs.SourceFile, rs.CopyBuffer, kCopyBufferSize, &got);
    if (code == kDosOk && got == 0) return true;
    uint16_t put = 0;
    if (code == kDosOk) code = rs.dos->Write(rs.TargetFile, rs.CopyBuffer, got, &put);
    if (code != kDosOk) {
      // Run ends with the service's code and no message; the partial
      // target goes first.
      DropPartialTarget(rs);
      CleanWorkDir(rs);
      EndProcess(rs, code);
    }
    if (put < got) return false;
  }
}

}  // namespace

Text<1> DestSeparator(const RunState& rs) {
  // D: alone means the current directory of drive D, which takes no `\`.
  if (rs.DestDir.Empty() || rs.DestDir.Length() == 2 || DestDirEndsWithBackslash(rs)) return {};
  return "\\";
}

namespace {

// The closed target under its name, looked at again: the copy is proven
// when it has the source's real size and is another file than the source.
CopyProof ProofOfWrittenCopy(RunState& rs, const DosFileIdentity& source) {
  DosHandle target = -1;
  if (rs.dos->OpenRead(rs.TargetPath.View(), &target) != kDosOk) return CopyProof::kIncomplete;
  DosFileIdentity written;
  int code = rs.dos->Identify(target, &written);
  rs.dos->Close(target);
  if (code != kDosOk || written.size != source.size) return CopyProof::kIncomplete;
  if (written.volume == source.volume && written.file == source.file) return CopyProof::kSameFile;
  return CopyProof::kProven;
}

// Creates the target at the free TargetPath. False when the host holds the
// name for an entry DOS does not show: the name counts as taken.
// A move erases its source only when the source's attribute word, taken as
// a number, is below 0x21: no attribute, or the archive bit alone, or a
// lower combination (read-only without the archive bit among them). The
// word of a source that could not be read stands above every real one.
constexpr uint16_t kLowestKeptAttrWord = 0x21;
constexpr uint16_t kAttrWordUnread = 0xFFFF;
bool MoveMayErase(uint16_t attr_word) {
  return attr_word < kLowestKeptAttrWord;
}

bool CreateTarget(RunState& rs) {
  CheckFreeSpace(rs);
  int code = rs.dos->Create(rs.TargetPath.View(), &rs.TargetFile);
  if (code == kDosFileExists) return false;
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/create target", rs.TargetPath.View());
  return true;
}

// The stay line; where the source is to be erased, what the file that
// stays proves.
void StayAtDirectory(RunState& rs) {
  PrintLine(rs, rs.CurrentPath + " stay at directory!");
  ++rs.Tally.stayed;
  if (!rs.FilerMode || !ProofWanted(rs)) return;
  NoteProof(rs, ProofOfStayingFile(rs));
}

}  // namespace

void CopyOneFile(RunState& rs) {
  SplitCurrentPath(rs);
  int code = rs.dos->OpenRead(rs.CurrentPath.View(), &rs.SourceFile);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/open source", rs.CurrentPath.View());

  int collisions = 0;
  for (;;) {
    BuildTargetPath(rs);
    Candidate candidate = ExamineCandidate(rs);
    if (candidate == Candidate::kFree && CreateTarget(rs)) break;
    if (candidate == Candidate::kSameFile) {
      StayAtDirectory(rs);
      CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
      CloseFile(rs, &rs.ProbeFile, "CopyOneFile/close probe", rs.TargetPath.View());
      return;
    }
    if (collisions == kCollisionExtensions) {
      // The name and .000 to .009 are all taken by other files: there is
      // no eleventh extension, so the file is left out and the run goes on.
      CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
      ReportNotCopied(rs);
      return;
    }
    ++collisions;
    rs.CurExt = ".00";
    rs.CurExt.Append(static_cast<char>('0' + collisions - 1));
  }

  WriteProgressText(rs);
  if (!CopyBlocks(rs)) {
    DropPartialTarget(rs);
    CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
    PrintLine(rs, rs.MoveMode && !rs.FilerMode ? "Not Moved!" : "");
    ReportNotCopied(rs);
    return;
  }

  // The date-time and the attribute word go to the copy unchecked, as the
  // services allow: a copy without them is still a copy. Both are given
  // before the close, which puts the complete file under its name.
  uint32_t date_time = 0;
  rs.dos->GetFileTime(rs.SourceFile, &date_time);
  rs.dos->SetFileTime(rs.TargetFile, date_time);
  // The source's attribute word, though, decides whether a move may erase
  // it, so its failure is looked at: the word would otherwise still hold
  // an earlier entry's. A source whose word cannot be read is kept, and
  // the copy keeps the attributes it was made with.
  rs.DosErrorCode = rs.dos->GetAttr(rs.CurrentPath.View(), &rs.AttrWord);
  if (rs.DosErrorCode == kDosOk) {
    rs.dos->SetFileAttr(rs.TargetFile, rs.AttrWord);
  } else {
    Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                     ": its attributes cannot be read (DOS error " +
                     std::to_string(rs.DosErrorCode) + "); a move keeps it");
    rs.AttrWord = kAttrWordUnread;
  }
  const bool may_erase = MoveMayErase(rs.AttrWord);

  // A source that is erased next needs its copy on the disk first.
  const bool erase_follows = ProofWanted(rs) && (rs.FilerMode || may_erase);
  CopyProof proof = CopyProof::kProven;
  if (erase_follows && rs.dos->SyncFile(rs.TargetFile) != kDosOk) proof = CopyProof::kNotOnDisk;
  DosFileIdentity source;
  code = rs.dos->Identify(rs.SourceFile, &source);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
  code = rs.dos->Close(rs.TargetFile);
  rs.TargetFile = -1;
  if (code == kDosFileExists) {
    // An entry took the name while the copy was written: the copy is gone,
    // and nothing was put over that entry.
    PrintLine(rs, rs.MoveMode && !rs.FilerMode ? "Not Moved!" : "");
    ReportNotCopied(rs);
    return;
  }
  if (code != kDosOk) {
    // The name may stand all the same (only putting it on the disk
    // failed); a copy that never got it is a failed close.
    uint16_t attr = 0;
    if (rs.dos->GetAttr(rs.TargetPath.View(), &attr) != kDosOk) {
      RunError(rs, code, "CopyOneFile/close target", rs.TargetPath.View());
    }
    proof = CopyProof::kNotOnDisk;
  }
  if (erase_follows && proof == CopyProof::kProven) proof = ProofOfWrittenCopy(rs, source);
  if (erase_follows) NoteProof(rs, proof);

  if (rs.FilerMode || !rs.MoveMode) {
    PrintLine(rs, "");
    ++rs.Tally.copied;
  } else if (may_erase && proof == CopyProof::kProven) {
    // Only the file that was copied goes: one that took its name meanwhile,
    // or that was changed since it was read, stays.
    code = rs.dos->DeleteIfSame(rs.CurrentPath.View(), source);
    if (code == kDosChangedSinceRead) {
      PrintLine(rs, "Not Moved!");
      ++rs.Tally.copied;
      Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                       " was kept: it changed since pixo read it");
      return;
    }
    if (code != kDosOk) RunError(rs, code, "CopyOneFile/erase source", rs.CurrentPath.View());
    PrintLine(rs, "Moved done!");
    ++rs.Tally.moved;
  } else {
    PrintLine(rs, "Not Moved!");
    ++rs.Tally.copied;
    if (may_erase) {
      Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                       " was kept: " + std::string(WhyKept(proof)));
    }
  }
}

}  // namespace pixo
