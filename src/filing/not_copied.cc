#include "filing/not_copied.h"

#include "state/fixed_lines.h"
#include "state/run_error.h"

namespace pixo {

void ReportNotCopied(RunState& rs) {
  Print(rs, rs.CurrentPath);
  PrintLine(rs, lines::kNotCopied);
}

}  // namespace pixo
