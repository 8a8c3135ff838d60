/// The proof that a file may be erased after filing: a copy of identical
/// bytes stands in the destination, and it is another file than the one
/// to erase.
#pragma once

#include <string_view>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// What becomes of a file once it is filed: erased after it by the
/// filer (its move, or its delete with -n), or as the options say (a batch
/// move erases it).
enum class SourceFate : uint8_t { kByOptions, kErased };

/// Whether the copy of the file must be proven (and put on the disk)
/// because the file is erased after it.
bool ProofWanted(const RunState& rs, SourceFate fate);

/// Whether the two open files, each read from its start, hold the same
/// bytes. Reads both to their ends through the copy buffer.
bool SameBytes(RunState& rs, DosHandle a, DosHandle b);

/// Why a file was kept, for a diagnostic: "the file there has other bytes".
std::string_view WhyKept(CopyProof result);

}  // namespace pixo
