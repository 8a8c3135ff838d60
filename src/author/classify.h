/// One file's road from its header to its author directory: the author is
/// read and cleaned here, and the file is then filed from here too, by a
/// call down to filing (FileIntoDestination). Every road of batch mode
/// that files a file (a loose image, one found in an archive, a file that
/// is no image) passes through ClassifyByAuthor; the filer and archive
/// modes come back to it for each file they file.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Reads the author of the file named by CurrentPath from its header (or
/// gives "etc" to a file that is no image), applies the -s filter, cleans
/// the name and then files the file (or the archive it came from) under
/// that name: it ends in FileIntoDestination, so a call copies or moves.
void ClassifyByAuthor(RunState& rs);

/// Writes UserName, length byte and 79 byte places, to StartDir\pixo.deb.
void DebugDumpUser(RunState& rs);

}  // namespace pixo
