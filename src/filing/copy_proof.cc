#include "filing/copy_proof.h"

#include <cstring>

#include "platform/dos_path.h"

namespace pixo {

bool ProofWanted(const RunState& rs, SourceFate fate) {
  return rs.options.filer_mode ? fate == SourceFate::kErased : rs.options.move;
}

bool SameBytes(RunState& rs, DosHandle a, DosHandle b) {
  // Half the buffer for each file: nothing else is held in memory.
  constexpr uint16_t kHalf = kCopyBufferSize / 2;
  uint8_t* first = rs.CopyBuffer;
  uint8_t* second = rs.CopyBuffer + kHalf;
  for (;;) {
    uint16_t got_a = 0;
    uint16_t got_b = 0;
    if (rs.dos->Read(a, first, kHalf, &got_a) != kDosOk) return false;
    if (rs.dos->Read(b, second, kHalf, &got_b) != kDosOk) return false;
    // Both services fill a block up to the end of the file; a shorter one
    // elsewhere counts as a difference, which only keeps a file.
    if (got_a != got_b || std::memcmp(first, second, got_a) != 0) return false;
    if (got_a == 0) return true;
  }
}

std::string_view WhyKept(CopyProof result) {
  switch (result) {
    case CopyProof::kProven:
      return "a copy stands";
    case CopyProof::kNotFiled:
    case CopyProof::kNotCopied:
      return "no copy was made";
    case CopyProof::kOtherBytes:
      return "the file there has the same date, time and size but other bytes";
    case CopyProof::kSameFile:
      return "the target is the file itself";
    case CopyProof::kLinked:
      return "the file there is a symbolic link, which proves no copy";
    case CopyProof::kIncomplete:
      return "the copy is incomplete";
    case CopyProof::kNotOnDisk:
      return "the copy could not be put on the disk";
    case CopyProof::kReadOnly:
      return "its attributes keep it";
  }
  return "no copy was made";
}

}  // namespace pixo
