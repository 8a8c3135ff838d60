/// Archive opening: unpacking an archive into the work directory and
/// picking the image whose author decides where the archive goes.
#pragma once

#include <string_view>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Unpacks the archive named by CurrentPath with its archiver, chooses the
/// image inside, finds its author and files the archive under it. The work
/// directory is cleaned on every way out. What came of the archive.
[[nodiscard]] FileOutcome OpenArchive(RunState& rs);

/// Searches the current directory for "*" + ext (ordinary and read-only
/// files) and sets CurrentPath to WorkDir + "\" + the last hit, then splits
/// CurrentPath.
void FindLastWithExt(RunState& rs, std::string_view ext);

}  // namespace pixo
