/// The configuration file pixo.def: viewers, tool settings and the author
/// alias groups.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Reads ProgramDir + "pixo.def" into the loader table, the tool settings
/// and the alias table; a file that can be read is read whatever its
/// attribute bits. Ends the process with its message and status 78 when the
/// file is missing, cannot be read, or defines no viewer line where the run
/// needs one (filer mode, an archive pattern).
void ReadConfig(RunState& rs);

}  // namespace pixo
