/// The configuration file pixo.def: viewers, tool settings and the author
/// alias groups.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Reads ProgramDir + "pixo.def" into the loader table, the tool settings
/// and the alias table. Ends the process with status 0 and its message when
/// the file is missing or defines no viewer.
void ReadConfig(RunState& rs);

}  // namespace pixo
