/// The proof that a file may be erased after filing: a copy of identical
/// bytes stands in the destination, and it is another file than the one
/// to erase.
#pragma once

#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// Whether the copy of CurrentPath must be proven (and put on the disk)
/// because the file is erased after it: a batch move, or the filer filing
/// the file it is about to delete.
bool ProofWanted(const RunState& rs);

/// Notes what filing showed about the copy of CurrentPath, where the filer
/// waits for that file's proof. A proof once had is kept: a copy stands.
void NoteProof(RunState& rs, CopyProof result);

/// Whether the two open files, each read from its start, hold the same
/// bytes. Reads both to their ends through the copy buffer.
bool SameBytes(RunState& rs, DosHandle a, DosHandle b);

/// Why a file was kept, for a diagnostic: "the file there has other bytes".
std::string_view WhyKept(CopyProof result);

}  // namespace pixo
