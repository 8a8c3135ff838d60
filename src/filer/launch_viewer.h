/// Viewer launch: the loader program for the shown file's extension.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace pixo {

/// What came of showing a file.
enum class ViewerLaunch : uint8_t {
  kShown,      // the loader ran (or could not start, which counts as shown)
  kNoViewer,   // no viewer line covers its extension (VisitResult is kVisitDone)
  kEndsTheRun  // a search directory is missing or no attempt ran the loader
};

/// Runs the loader for CurrentPath. Its lines, on standard output and
/// error, are said here; a kEndsTheRun ends the run with status 1 unless
/// an earlier file's status applies.
[[nodiscard]] ViewerLaunch LaunchViewer(RunState& rs);

}  // namespace pixo
