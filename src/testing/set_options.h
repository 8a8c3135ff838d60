/// How a unit test gives a procedure the options it runs with: as StartUp
/// does, by fixing a whole record before the procedure runs.
#pragma once

#include <utility>

#include "state/run_state.h"

namespace pixo {

/// Fixes the options of rs to what edit makes of the ones it has now.
template <typename Edit>
void SetOptions(RunState& rs, Edit edit) {
  RunOptions options = rs.options;
  edit(options);
  rs.FixOptions(std::move(options));
}

}  // namespace pixo
