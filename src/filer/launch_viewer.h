/// Viewer launch: the loader program for the shown file's extension.
#pragma once

#include "state/run_state.h"

namespace pixo {

/// Runs the loader for CurrentPath. False when no loader is defined for its
/// extension (VisitResult is then kVisitDone). Ends the process with status 1 when a
/// search directory is missing or no attempt ran the loader.
bool LaunchViewer(RunState& rs);

}  // namespace pixo
