/// The screen-control sequences of filer mode, written straight to the
/// console.
#pragma once

#include <cstdint>

#include "state/run_state.h"

namespace pixo {

enum ConsoleSequence : uint8_t {
  kClearScreen = 0,  // ESC [ 2 J
  kDeleteLine = 1,   // ESC [ M
  kCursorDown = 2,   // ESC [ B
};

void ConsoleEscape(RunState& rs, ConsoleSequence which);

}  // namespace pixo
