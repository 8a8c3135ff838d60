/// Author extraction: which author directory the current file belongs to.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Reads the author of the file named by CurrentPath from its header (or
/// gives "etc" to a file that is no image), applies the -s filter, cleans
/// the name and files the file (or the archive it came from).
void ClassifyByAuthor(RunState& rs);

/// Writes UserName, length byte and 79 byte places, to StartDir\pixo.deb.
void DebugDumpUser(RunState& rs);

}  // namespace pixo
