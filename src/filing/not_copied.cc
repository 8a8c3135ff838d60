#include "filing/not_copied.h"

#include "filing/copy_proof.h"
#include "state/run_error.h"

namespace pixo {

void ReportNotCopied(RunState& rs) {
  NoteProof(rs, CopyProof::kNotCopied);
  ++rs.Tally.not_copied;
  Print(rs, rs.CurrentPath);
  // "はコピー出来ませんでした." (was not copied)
  PrintLine(rs,
            "\x82\xcd\x83\x52\x83\x73\x81\x5b\x8f\x6f\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5"
            "\x82\xb5\x82\xbd.");
}

}  // namespace pixo
