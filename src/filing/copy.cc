#include "filing/copy.h"

#include "filing/dest_dir.h"
#include "filing/free_space.h"
#include "filing/not_copied.h"
#include "platform/dos_path.h"
#include "startup/work_dir.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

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
// date-time and size: the same file, already filed.
bool ProbeIsSameFile(RunState& rs) {
  uint32_t source_time = 0;
  uint32_t probe_time = 0;
  rs.dos->GetFileTime(rs.SourceFile, &source_time);  // 0 on failure, unchecked
  rs.dos->GetFileTime(rs.ProbeFile, &probe_time);
  if (source_time != probe_time) return false;
  int32_t probe_size = 0;
  int32_t source_size = 0;
  int code = rs.dos->FileSize(rs.ProbeFile, &probe_size);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/probe size", rs.TargetPath.View());
  code = rs.dos->FileSize(rs.SourceFile, &source_size);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/source size", rs.CurrentPath.View());
  return probe_size == source_size;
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

// Closes the target and removes it: an incomplete copy must not stay under
// the real name, where it would later pass for a different file.
void RemovePartialTarget(RunState& rs) {
  CloseFile(rs, &rs.TargetFile, "CopyOneFile/close target", rs.TargetPath.View());
  int code = rs.dos->DeleteFile(rs.TargetPath.View());
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/remove partial target", rs.TargetPath.View());
}

// The same on the way to ending the run with a service's error code, which
// must stay the exit status: failures here are not reported.
void DropPartialTarget(RunState& rs) {
  rs.dos->Close(rs.TargetFile);
  rs.TargetFile = -1;
  rs.dos->DeleteFile(rs.TargetPath.View());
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
    const bool read_failed = code != kDosOk;
    uint16_t put = 0;
    if (code == kDosOk) code = rs.dos->Write(rs.TargetFile, rs.CopyBuffer, got, &put);
    if (code != kDosOk) {
      // Run ends with the service's code and no message of the program's
      // own; the partial target goes first.
      const Text<79>& path = read_failed ? rs.CurrentPath : rs.TargetPath;
      Diagnose(rs, DosAndHostPath(rs, path.View()) +
                       (read_failed ? " cannot be read: " : " cannot be written: ") +
                       WhyFailed(rs, code, path.View()) + "; the partial copy " +
                       std::string(rs.TargetPath.View()) + " is removed and the run ends");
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

void CopyOneFile(RunState& rs) {
  SplitCurrentPath(rs);
  int code = rs.dos->OpenRead(rs.CurrentPath.View(), &rs.SourceFile);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/open source", rs.CurrentPath.View());

  int collisions = 0;
  for (;;) {
    BuildTargetPath(rs);
    Candidate candidate = ExamineCandidate(rs);
    if (candidate == Candidate::kFree) break;
    if (candidate == Candidate::kSameFile) {
      PrintLine(rs, rs.CurrentPath + " stay at directory!");
      ++rs.Tally.stayed;
      // The target is the source itself: the destination holds no copy
      // apart from the file, which a move must therefore keep.
      if (ExpandPath(*rs.dos, rs.TargetPath.View()) == ExpandPath(*rs.dos, rs.CurrentPath.View())) {
        rs.FileLeftOut = true;
      }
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

  CheckFreeSpace(rs);
  code = rs.dos->Create(rs.TargetPath.View(), &rs.TargetFile);
  if (code != kDosOk) RunError(rs, code, "CopyOneFile/create target", rs.TargetPath.View());
  WriteProgressText(rs);

  if (!CopyBlocks(rs)) {
    RemovePartialTarget(rs);
    CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
    PrintLine(rs, rs.MoveMode && !rs.FilerMode ? "Not Moved!" : "");
    ReportNotCopied(rs);
    return;
  }

  // Unchecked, as the services allow: a copy without them is still a copy.
  uint32_t date_time = 0;
  rs.dos->GetFileTime(rs.SourceFile, &date_time);
  rs.dos->SetFileTime(rs.TargetFile, date_time);
  // Both files are closed before the attribute word is given (a read-only
  // target takes no more writes) and before the move step erases the source.
  CloseFile(rs, &rs.SourceFile, "CopyOneFile/close source", rs.CurrentPath.View());
  CloseFile(rs, &rs.TargetFile, "CopyOneFile/close target", rs.TargetPath.View());
  rs.DosErrorCode = rs.dos->GetAttr(rs.CurrentPath.View(), &rs.AttrWord);
  rs.DosErrorCode = rs.dos->SetAttr(rs.TargetPath.View(), rs.AttrWord);

  if (rs.FilerMode || !rs.MoveMode) {
    PrintLine(rs, "");
    ++rs.Tally.copied;
  } else if (rs.AttrWord < 0x21) {
    code = rs.dos->DeleteFile(rs.CurrentPath.View());
    if (code != kDosOk) RunError(rs, code, "CopyOneFile/erase source", rs.CurrentPath.View());
    PrintLine(rs, "Moved done!");
    ++rs.Tally.moved;
  } else {
    PrintLine(rs, "Not Moved!");
    ++rs.Tally.copied;
  }
}

}  // namespace pixo
