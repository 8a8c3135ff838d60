#include "state/run_error.h"

#include <string>

#include "state/diagnostic.h"
#include "state/summary.h"
#include "state/work_dir.h"

namespace pixo {

namespace {

// What could not be done, from the operation named after the `/` of a
// RunError location ("CopyOneFile/create target" gives "cannot be created").
std::string_view FailedStep(std::string_view where) {
  std::string_view op = where.substr(where.find('/') + 1);
  struct Step {
    std::string_view word;
    std::string_view text;
  };
  static constexpr Step kSteps[] = {
      {"open", "cannot be opened"},
      {"create", "cannot be created"},
      {"read", "cannot be read"},
      {"eof", "cannot be read"},
      {"write", "cannot be written"},
      {"close", "cannot be closed"},
      {"erase", "cannot be deleted"},
      {"remove", "cannot be deleted"},
      {"getdir", "cannot be read"},
      {"probe size", "has a size that cannot be read"},
      {"source size", "has a size that cannot be read"},
  };
  for (const Step& s : kSteps) {
    if (op.substr(0, s.word.size()) == s.word) return s.text;
  }
  return "cannot be used";
}

}  // namespace

void EndProcess(RunState& rs, int status) {
  // An archive being handled when the run ends leaves nothing behind.
  if ((rs.LzhMode || rs.ZipMode) && !rs.options.filer_mode) CleanWorkDir(rs);
  if (rs.Tally.sweeping) DiagnoseSummary(rs);
  rs.dos->Exit(status & 0xFF);
  __builtin_unreachable();  // Exit never returns; the call is virtual
}

namespace {

void PrintRuntimeError(RunState& rs, int code, std::string_view where) {
  Text255 line = "Runtime error " + DecimalText(code) + " at " + where;
  line.Append('\n');
  // Standard output that cannot be written cannot show this line either;
  // the status and standard error still tell.
  (void)rs.dos->WriteStdOut(line.View());
  rs.dos->FlushStdOut();
}

std::string WhatFailed(RunState& rs, int code, std::string_view where, std::string_view subject) {
  const std::string shown =
      subject.empty() ? std::string("the current directory") : DosAndHostPath(rs, subject);
  return shown + " " + std::string(FailedStep(where)) + ": " + WhyFailed(rs, code, subject);
}

}  // namespace

void RunError(RunState& rs, int code, std::string_view where) {
  PrintRuntimeError(rs, code, where);
  EndProcess(rs, code);
}

void RunError(RunState& rs, int code, std::string_view where, std::string_view subject) {
  Diagnose(rs, WhatFailed(rs, code, where, subject));
  RunError(rs, code, where);
}

FileOutcome FailFile(RunState& rs, int code, std::string_view where, std::string_view subject) {
  Diagnose(rs, WhatFailed(rs, code, where, subject) + kRunGoesOn);
  return FailFile(rs, code, where);
}

FileOutcome FailFile(RunState& rs, int code, std::string_view where) {
  PrintRuntimeError(rs, code, where);
  return Failed(code);
}

void NoteOutcome(RunState& rs, const FileOutcome& outcome, const PathText& path) {
  RunTally& t = rs.Tally;
  if (outcome.result == FileResult::kFailed) {
    if (t.failed == 0) t.first_failed = path;
    ++t.failed;
  } else {
    ++t.done;
    t.last_done = path;
  }
  t.status = FirstStatus(t.status, outcome.status);
  t.copied += outcome.counts.copied;
  t.moved += outcome.counts.moved;
  t.stayed += outcome.counts.stayed;
  t.not_copied += outcome.counts.not_copied;
  t.filtered += outcome.counts.filtered;
  if (outcome.counts.unpacked) ++t.unpacked;
}

void Print(RunState& rs, std::string_view text) {
  int code = rs.dos->WriteStdOut(text);
  if (code != kDosOk) {
    Diagnose(rs, "standard output cannot be written: DOS error " + std::to_string(code));
    RunError(rs, code, "Print/write");
  }
}

void PrintLine(RunState& rs, std::string_view text) {
  // One write for the line where it fits the buffer: the same bytes.
  if (text.size() < static_cast<size_t>(kMaxText)) {
    Text255 line(text);
    line.Append('\n');
    Print(rs, line.View());
    return;
  }
  Print(rs, text);
  Print(rs, "\n");
}

}  // namespace pixo
