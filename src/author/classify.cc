#include "author/classify.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "author/author_tags.h"
#include "author/clean_name.h"
#include "filing/destination.h"
#include "platform/dos_path.h"
#include "state/current_path.h"
#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/run_error.h"

namespace pixo {

namespace {

bool IsImageExtension(std::string_view ext) {
  return ext == ".MAG" || ext == ".PI" || ext == ".FAR";
}

// Bytes that make a cleaned name suspect as a directory name; tested byte
// by byte, second bytes of double-byte characters included.
bool IsBadNameChar(uint8_t b) {
  return std::memchr(" \"*+,./:;<=>?[\\]|", b, 17) != nullptr;
}

// A control byte can never stand in a host file name: it is put to the
// same test as a suspect byte, so it never reaches a path.
bool NeedsNameTest(uint8_t b) {
  return IsBadNameChar(b) || b < 0x20;
}

// Reads the first 128 bytes of CurrentPath into HeaderBuffer. A file that
// cannot be opened fails with its code; a short file or a failed read
// fails with 2.
std::optional<FileOutcome> ReadHeader(RunState& rs) {
  int code = rs.dos->OpenRead(rs.CurrentPath.View(), &rs.SourceFile);
  if (code != kDosOk) {
    rs.SourceFile = -1;
    return FailFile(rs, code, "ClassifyByAuthor/open", rs.CurrentPath.View());
  }
  uint16_t done = 0;
  code = rs.dos->Read(rs.SourceFile, rs.HeaderBuffer, kHeaderSize, &done);
  if (code != kDosOk || done < kHeaderSize) {
    const std::string shown = DosAndHostPath(rs, rs.CurrentPath.View());
    if (code != kDosOk) {
      Diagnose(rs, shown + " cannot be read: " + WhyFailed(rs, code, rs.CurrentPath.View()) +
                       kRunGoesOn);
    } else {
      Diagnose(rs, shown + " is shorter than 128 bytes (" + std::to_string(done) +
                       "), so it has no image header" + kRunGoesOn);
    }
    (void)rs.dos->Close(rs.SourceFile);  // the file failed already; nothing more is read
    rs.SourceFile = -1;
    return Failed(kExitHeaderFailure);
  }
  code = rs.dos->Close(rs.SourceFile);
  rs.SourceFile = -1;
  if (code != kDosOk) return FailFile(rs, code, "ClassifyByAuthor/close", rs.CurrentPath.View());
  return std::nullopt;
}

// One ApplyEtcFallback per suspect byte, each read from the name as it
// stands at that moment.
void MakeNameUsable(RunState& rs) {
  if (rs.UserName.Empty()) {
    ApplyEtcFallback(rs);
    return;
  }
  const int n = rs.UserName.Length();
  for (int i = 1; i <= n && i <= rs.UserName.Length(); ++i) {
    if (NeedsNameTest(rs.UserName.At(i))) ApplyEtcFallback(rs);
  }
}

}  // namespace

std::optional<FileOutcome> FindAuthor(RunState& rs) {
  rs.UserName.Clear();
  SplitCurrentPath(rs);

  if (IsImageExtension(rs.CurExt.View())) {
    if (auto failed = ReadHeader(rs)) return failed;
    std::string_view header(reinterpret_cast<const char*>(rs.HeaderBuffer), kHeaderSize);
    if (!FindAuthorText(header, &rs.UserName) && !rs.options.author_filter.Empty()) {
      PrintLine(rs, rs.CurrentPath + lines::kNoUserName);
      return LeftOutByFilter();
    }
  } else {
    // Not an image: the fixed name, whatever -e says.
    rs.UserName = "etc";
  }

  if (!rs.options.author_filter.Empty() && !rs.UserName.Contains(rs.options.author_filter.View())) {
    return LeftOutByFilter();
  }
  if (rs.options.debug) {
    if (auto failed = DebugDumpUser(rs)) return failed;
  }

  CleanAuthorName(rs);
  MakeNameUsable(rs);

  (void)rs.dos->ChangeDir(rs.TmpBase.View());  // a failure changes nothing that follows
  return std::nullopt;
}

FileOutcome ClassifyByAuthor(RunState& rs) {
  if (auto stop = FindAuthor(rs)) return *stop;
  return FileIntoDestination(rs);
}

FileOutcome ClassifyBeforeErase(RunState& rs) {
  if (auto stop = FindAuthor(rs)) return *stop;
  return FileBeforeErase(rs);
}

std::optional<FileOutcome> DebugDumpUser(RunState& rs) {
  // A start directory at a drive's root already ends in a backslash.
  Text255 path = rs.StartDir;
  if (!EndsWithSeparator(path.View())) path.Append('\\');
  path.Append("pixo.deb");

  int code = rs.dos->Create(path.View(), &rs.TargetFile);
  // The write that follows a failed create is what reports it: file not open.
  if (code != kDosOk) {
    rs.TargetFile = -1;
    Diagnose(rs, "the debug file " + DosAndHostPath(rs, path.View()) +
                     " cannot be created: " + WhyFailed(rs, code, path.View()) + kRunGoesOn);
    return FailFile(rs, kRunErrorFileNotOpen, "DebugDumpUser/write");
  }
  // The field exactly as it lies in memory: its length byte and 79 places.
  uint8_t record[1 + kPathBound];
  record[0] = rs.UserName.length;
  std::memcpy(record + 1, rs.UserName.bytes, sizeof(rs.UserName.bytes));
  uint16_t done = 0;
  code = rs.dos->Write(rs.TargetFile, record, sizeof(record), &done);
  if (code == kDosOk && done < sizeof(record)) {
    Diagnose(rs, "the debug file " + DosAndHostPath(rs, path.View()) + " took only " +
                     std::to_string(done) + " of 80 bytes (the disk may be full)" + kRunGoesOn);
    (void)rs.dos->Discard(rs.TargetFile);  // the write failed already; that is what is said
    rs.TargetFile = -1;
    return FailFile(rs, kRunErrorDiskWrite, "DebugDumpUser/write");
  }
  if (code != kDosOk) {
    (void)rs.dos->Discard(rs.TargetFile);  // the write failed already; that is what is said
    rs.TargetFile = -1;
    return FailFile(rs, code, "DebugDumpUser/write", path.View());
  }
  code = rs.dos->Close(rs.TargetFile);
  rs.TargetFile = -1;
  if (code != kDosOk) return FailFile(rs, code, "DebugDumpUser/close", path.View());
  return std::nullopt;
}

}  // namespace pixo
