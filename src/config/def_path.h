/// Which pixo.def the run reads.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

namespace pixo {

/// The DOS path of the pixo.def in use: the one the configuration is read
/// from, and the one --help and --version name.
Text255 DefPathInUse(const RunState& rs);

}  // namespace pixo
