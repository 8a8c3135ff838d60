#include "state/run_error.h"

namespace pixo {

void EndProcess(RunState& rs, int status) {
  rs.dos->Exit(status & 0xFF);
  __builtin_unreachable();  // Exit never returns; the call is virtual
}

void RunError(RunState& rs, int code, std::string_view where) {
  Text255 line = "Runtime error " + DecimalText(code) + " at " + where;
  line.Append('\n');
  rs.dos->WriteStdOut(line.View());
  rs.dos->FlushStdOut();
  EndProcess(rs, code);
}

void Print(RunState& rs, std::string_view text) {
  int code = rs.dos->WriteStdOut(text);
  if (code != kDosOk) RunError(rs, code, "Print/write");
}

void PrintLine(RunState& rs, std::string_view text) {
  Print(rs, text);
  Print(rs, "\n");
}

}  // namespace pixo
