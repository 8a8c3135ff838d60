#include "filing/copy.h"

#include "filing/copy_proof.h"
#include "filing/dest_dir.h"
#include "filing/not_copied.h"
#include "platform/dos_path.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/free_space.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// The name itself and .000 to .009: a name takes ten collision extensions.
constexpr int kCollisionExtensions = 10;

// A failed close: the code, 0 when it closed.
[[nodiscard]] int CloseFile(RunState& rs, DosHandle* handle) {
  int code = rs.dos->Close(*handle);
  *handle = -1;
  return code;
}

// Lets go of every file the copy holds open: a failed road leaves no
// handle behind for the next file, and no partial target under its name.
void ReleaseFiles(RunState& rs) {
  if (rs.SourceFile != -1) (void)CloseFile(rs, &rs.SourceFile);  // the road failed already
  if (rs.ProbeFile != -1) (void)CloseFile(rs, &rs.ProbeFile);
  if (rs.TargetFile != -1) {
    (void)rs.dos->Discard(rs.TargetFile);
    rs.TargetFile = -1;
  }
}

// The failed copy: its files let go, then the failure said.
FileOutcome FailCopy(RunState& rs, int code, std::string_view where, std::string_view path) {
  ReleaseFiles(rs);
  return FailFile(rs, code, where, path);
}

// TargetPath := the file's name with ext below the author directory.
void BuildTargetPath(RunState& rs, const Text<4>& ext) {
  Text255 target(rs.options.destination.View());
  target.Append(DestSeparator(rs).View());
  if (!rs.UserName.Empty()) {
    target.Append(rs.UserName.View());
    target.Append('\\');
  }
  target.Append(rs.CurName.View());
  target.Append(ext.View());
  rs.TargetPath = target;
}

enum class Candidate { kFree, kSameFile, kTaken, kFailed };

// Whether the probe (the open present candidate) has the source's packed
// date-time and size: the same file, already filed. The sizes are the real
// ones, not the capped ones the DOS view shows.
Candidate CompareProbe(RunState& rs, FileOutcome* failure) {
  uint32_t source_time = 0;
  uint32_t probe_time = 0;
  // 0 on failure: a time that cannot be read makes the two differ, unchecked.
  (void)rs.dos->GetFileTime(rs.SourceFile, &source_time);
  (void)rs.dos->GetFileTime(rs.ProbeFile, &probe_time);
  if (source_time != probe_time) return Candidate::kTaken;
  DosFileIdentity probe;
  DosFileIdentity source;
  int code = rs.dos->Identify(rs.ProbeFile, &probe);
  if (code != kDosOk) {
    *failure = FailCopy(rs, code, "CopyOneFile/probe size", rs.TargetPath.View());
    return Candidate::kFailed;
  }
  code = rs.dos->Identify(rs.SourceFile, &source);
  if (code != kDosOk) {
    *failure = FailCopy(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
    return Candidate::kFailed;
  }
  return probe.size == source.size ? Candidate::kSameFile : Candidate::kTaken;
}

// What the file that stays proves: a copy only when it is another file than
// the source and holds the same bytes, under a name of its own. Asked only
// where the source is to be erased, since it reads both files. A link there
// may lead to a file outside the collection that its owner takes away.
CopyProof ProofOfStayingFile(RunState& rs) {
  if (rs.dos->IsLinkEntry(rs.TargetPath.View())) return CopyProof::kLinked;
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

// Looks at TargetPath. Any entry that is there counts as present, whatever
// its attribute word: a file is compared with the source, a directory is
// always taken, and so is a symbolic link: nothing is written through it,
// and the file it leads to may be anyone's, so it is no copy that stays.
// Nothing is ever created over an existing entry.
Candidate ExamineCandidate(RunState& rs, FileOutcome* failure) {
  bool is_dir = false;
  bool is_link = false;
  if (rs.dos->GetDirBitAndLink(rs.TargetPath.View(), &is_dir, &is_link) != kDosOk) {
    return Candidate::kFree;
  }
  if (is_dir || is_link) return Candidate::kTaken;
  int code = rs.dos->OpenRead(rs.TargetPath.View(), &rs.ProbeFile);
  if (code != kDosOk) {
    rs.ProbeFile = -1;
    *failure = FailCopy(rs, code, "CopyOneFile/open probe", rs.TargetPath.View());
    return Candidate::kFailed;
  }
  const Candidate candidate = CompareProbe(rs, failure);
  if (candidate != Candidate::kTaken) return candidate;
  code = CloseFile(rs, &rs.ProbeFile);
  if (code != kDosOk) {
    *failure = FailCopy(rs, code, "CopyOneFile/close probe", rs.TargetPath.View());
    return Candidate::kFailed;
  }
  return Candidate::kTaken;
}

// Drops the target being written: an incomplete copy never takes its
// name, where it would later pass for a different file. What failed is
// reported; a failure to drop it is not.
void DropPartialTarget(RunState& rs) {
  (void)rs.dos->Discard(rs.TargetFile);
  rs.TargetFile = -1;
}

// The progress line; the code of a failed size query, 0 otherwise.
[[nodiscard]] int WriteProgressText(RunState& rs) {
  if (rs.options.filer_mode) {
    PrintLine(rs, "file copying now!");
    return kDosOk;
  }
  int32_t size = 0;
  int code = rs.dos->FileSize(rs.SourceFile, &size);
  if (code != kDosOk) return code;
  Text255 line = ExpandPath(*rs.dos, rs.CurrentPath.View()) + lines::kArrow + rs.TargetPath + "  " +
                 DecimalText(size) + " bytes copying! ";
  Print(rs, line);
  // The line stays open while the copy runs; show it before.
  rs.dos->FlushStdOut();
  return kDosOk;
}

enum class Blocks { kComplete, kShortWrite, kFailed };

// The data loop: complete, cut short by a short write (a full disk), or
// failed on a read or write, which fails the file: the open progress line
// is ended, the partial target goes, and standard error says which file
// and why; the service's code is the file's status.
Blocks CopyBlocks(RunState& rs, FileOutcome* failure) {
  const DosDataCopy copy =
      rs.dos->CopyData(rs.SourceFile, rs.TargetFile, rs.CopyBuffer, kCopyBufferSize);
  switch (copy.end) {
    case DosDataCopy::End::kComplete:
      return Blocks::kComplete;
    case DosDataCopy::End::kShortWrite:
      return Blocks::kShortWrite;
    case DosDataCopy::End::kReadFailed:
    case DosDataCopy::End::kWriteFailed:
      break;
  }
  ReleaseFiles(rs);
  // The progress line was left open; the next file's starts afresh.
  PrintLine(rs, "");
  const bool reading = copy.end == DosDataCopy::End::kReadFailed;
  const std::string_view path = reading ? rs.CurrentPath.View() : rs.TargetPath.View();
  Diagnose(rs, DosAndHostPath(rs, path) + (reading ? " cannot be read: " : " cannot be written: ") +
                   WhyFailed(rs, copy.code, path) + "; the partial copy is removed" + kRunGoesOn);
  *failure = Failed(copy.code);
  return Blocks::kFailed;
}

}  // namespace

Text<1> DestSeparator(const RunState& rs) {
  // D: alone means the current directory of drive D, which takes no `\`.
  if (rs.options.destination.Empty() || rs.options.destination.Length() == 2 ||
      DestDirEndsWithBackslash(rs))
    return {};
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
  (void)rs.dos->Close(target);  // opened to be looked at only; the identity decides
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

// Creates the target at the free TargetPath. kTaken when the host holds
// the name for an entry DOS does not show.
Candidate CreateTarget(RunState& rs, FileOutcome* failure) {
  CheckFreeSpace(rs);
  int code = rs.dos->Create(rs.TargetPath.View(), &rs.TargetFile);
  if (code == kDosFileExists) {
    rs.TargetFile = -1;
    return Candidate::kTaken;
  }
  if (code != kDosOk) {
    rs.TargetFile = -1;
    *failure = FailCopy(rs, code, "CopyOneFile/create target", rs.TargetPath.View());
    return Candidate::kFailed;
  }
  return Candidate::kFree;
}

// The stay line; where the filer erases the source, what the file that
// stays proves.
CopyProof StayAtDirectory(RunState& rs, SourceFate fate) {
  if (!rs.options.quiet) PrintLine(rs, rs.CurrentPath + " stay at directory!");
  if (!rs.options.filer_mode || !ProofWanted(rs, fate)) return CopyProof::kNotFiled;
  return ProofOfStayingFile(rs);
}

// Ends a copy that came to nothing: the source closed, the not-copied line.
FileOutcome NotCopied(RunState& rs) {
  int code = CloseFile(rs, &rs.SourceFile);
  if (code != kDosOk) return FailCopy(rs, code, "CopyOneFile/close source", rs.CurrentPath.View());
  ReportNotCopied(rs);
  return Outcome(FileResult::kNotCopied);
}

}  // namespace

FileOutcome CopyOneFile(RunState& rs, SourceFate fate) {
  SplitCurrentPath(rs);
  int code = rs.dos->OpenRead(rs.CurrentPath.View(), &rs.SourceFile);
  if (code != kDosOk) {
    rs.SourceFile = -1;
    return FailFile(rs, code, "CopyOneFile/open source", rs.CurrentPath.View());
  }

  FileOutcome failure;
  // The extension of the target: the file's own, then .000 to .009.
  Text<4> ext = rs.CurExt;
  int collisions = 0;
  for (;;) {
    BuildTargetPath(rs, ext);
    Candidate candidate = ExamineCandidate(rs, &failure);
    if (candidate == Candidate::kFree) candidate = CreateTarget(rs, &failure);
    if (candidate == Candidate::kFailed) return failure;
    if (candidate == Candidate::kFree) break;
    if (candidate == Candidate::kSameFile) {
      const CopyProof staying = StayAtDirectory(rs, fate);
      code = CloseFile(rs, &rs.SourceFile);
      if (code != kDosOk) {
        return FailCopy(rs, code, "CopyOneFile/close source", rs.CurrentPath.View());
      }
      code = CloseFile(rs, &rs.ProbeFile);
      if (code != kDosOk)
        return FailCopy(rs, code, "CopyOneFile/close probe", rs.TargetPath.View());
      FileOutcome stayed = Outcome(FileResult::kStayed);
      stayed.proof = staying;
      return stayed;
    }
    // The name and .000 to .009 are all taken by other files: there is no
    // eleventh extension, so the file is left out and the run goes on.
    if (collisions == kCollisionExtensions) return NotCopied(rs);
    ++collisions;
    ext = ".00";
    ext.Append(static_cast<char>('0' + collisions - 1));
  }

  code = WriteProgressText(rs);
  if (code != kDosOk) return FailCopy(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  const Blocks blocks = CopyBlocks(rs, &failure);
  if (blocks == Blocks::kFailed) return failure;
  if (blocks == Blocks::kShortWrite) {
    DropPartialTarget(rs);
    PrintLine(rs, rs.options.move && !rs.options.filer_mode ? "Not Moved!" : "");
    return NotCopied(rs);
  }

  // The date-time and the attribute word go to the copy unchecked, as the
  // services allow: a copy without them is still a copy. Both are given
  // before the close, which puts the complete file under its name.
  uint32_t date_time = 0;
  (void)rs.dos->GetFileTime(rs.SourceFile, &date_time);
  (void)rs.dos->SetFileTime(rs.TargetFile, date_time);
  // The source's attribute word, though, decides whether a move may erase
  // it, so its failure is looked at. A source whose word cannot be read is
  // kept, and the copy keeps the attributes it was made with.
  uint16_t attr_word = 0;
  code = rs.dos->GetAttr(rs.CurrentPath.View(), &attr_word);
  if (code == kDosOk) {
    (void)rs.dos->SetFileAttr(rs.TargetFile, attr_word);
  } else {
    Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                     ": its attributes cannot be read (DOS error " + std::to_string(code) +
                     "); a move keeps it");
    attr_word = kAttrWordUnread;
  }
  const bool may_erase = MoveMayErase(attr_word);

  // A source that is erased next needs its copy on the disk first.
  const bool erase_follows = ProofWanted(rs, fate) && (rs.options.filer_mode || may_erase);
  CopyProof proof = CopyProof::kProven;
  if (erase_follows && rs.dos->SyncFile(rs.TargetFile) != kDosOk) proof = CopyProof::kNotOnDisk;
  DosFileIdentity source;
  code = rs.dos->Identify(rs.SourceFile, &source);
  if (code != kDosOk) return FailCopy(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  code = CloseFile(rs, &rs.SourceFile);
  if (code != kDosOk) return FailCopy(rs, code, "CopyOneFile/close source", rs.CurrentPath.View());
  code = CloseFile(rs, &rs.TargetFile);
  if (code == kDosFileExists) {
    // An entry took the name while the copy was written: the copy is gone,
    // and nothing was put over that entry.
    PrintLine(rs, rs.options.move && !rs.options.filer_mode ? "Not Moved!" : "");
    ReportNotCopied(rs);
    return Outcome(FileResult::kNotCopied);
  }
  if (code != kDosOk) {
    // The name may stand all the same (only putting it on the disk
    // failed); a copy that never got it is a failed close.
    uint16_t attr = 0;
    if (rs.dos->GetAttr(rs.TargetPath.View(), &attr) != kDosOk) {
      return FailFile(rs, code, "CopyOneFile/close target", rs.TargetPath.View());
    }
    proof = CopyProof::kNotOnDisk;
  }
  if (erase_follows && proof == CopyProof::kProven) proof = ProofOfWrittenCopy(rs, source);
  // What the copy proves goes with every outcome from here on.
  auto with_proof = [erase_follows, proof](FileOutcome outcome) {
    if (erase_follows) outcome.proof = proof;
    return outcome;
  };

  if (rs.options.filer_mode || !rs.options.move) {
    PrintLine(rs, "");
    return with_proof(Outcome(FileResult::kCopied));
  }
  if (may_erase && proof == CopyProof::kProven) {
    // Only the file that was copied goes: one that took its name meanwhile,
    // or that was changed since it was read, stays.
    code = rs.dos->DeleteIfSame(rs.CurrentPath.View(), source);
    if (code == kDosChangedSinceRead) {
      PrintLine(rs, "Not Moved!");
      Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                       " was kept: it changed since pixo read it");
      FileOutcome kept = Outcome(FileResult::kCopied);
      kept.status = kStatusNotDone;
      return with_proof(kept);
    }
    if (code != kDosOk) {
      // The copy stands: it is counted as one, and the source stays.
      FileOutcome kept = FailFile(rs, code, "CopyOneFile/erase source", rs.CurrentPath.View());
      kept.result = FileResult::kCopied;
      kept.counts = CountsOf(FileResult::kCopied);
      return with_proof(kept);
    }
    PrintLine(rs, "Moved done!");
    return with_proof(Outcome(FileResult::kMoved));
  }
  PrintLine(rs, "Not Moved!");
  if (may_erase) {
    Diagnose(rs, DosAndHostPath(rs, rs.CurrentPath.View()) +
                     " was kept: " + std::string(WhyKept(proof)));
  }
  // A move that kept its source did not do what it was asked.
  FileOutcome kept = Outcome(FileResult::kCopied);
  kept.status = kStatusNotDone;
  return with_proof(kept);
}

}  // namespace pixo
