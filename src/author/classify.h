/// The author of a file: its header read, the author text found, the -s
/// filter applied and the text cleaned into the author directory's name.
#pragma once

#include <optional>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Reads the author of the file named by CurrentPath from its header (or
/// gives "etc" to a file that is no image), applies the -s filter and
/// cleans the name into UserName. Nothing when the author was found; else
/// what ends the file's road: left out by -s, or failed (said why).
[[nodiscard]] std::optional<FileOutcome> FindAuthor(RunState& rs);

/// FindAuthor, then the file filed under that author.
[[nodiscard]] FileOutcome ClassifyByAuthor(RunState& rs);

/// ClassifyByAuthor for a file the filer deletes after it: FindAuthor,
/// then FileBeforeErase.
[[nodiscard]] FileOutcome ClassifyBeforeErase(RunState& rs);

/// Writes UserName, length byte and 79 byte places, to StartDir\pixo.deb.
/// Nothing when it was written; else the failed outcome.
[[nodiscard]] std::optional<FileOutcome> DebugDumpUser(RunState& rs);

}  // namespace pixo
