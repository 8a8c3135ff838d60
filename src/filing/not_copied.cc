#include "filing/not_copied.h"

#include "filing/copy_proof.h"
#include "state/fixed_lines.h"
#include "state/run_error.h"

namespace pixo {

void ReportNotCopied(RunState& rs) {
  NoteProof(rs, CopyProof::kNotCopied);
  Print(rs, rs.CurrentPath);
  PrintLine(rs, lines::kNotCopied);
}

}  // namespace pixo
