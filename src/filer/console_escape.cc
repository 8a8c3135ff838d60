#include "filer/console_escape.h"

namespace pixo {

void ConsoleEscape(RunState& rs, ConsoleSequence which) {
  // Byte by byte to the console itself, so the screen changes even when
  // standard output is redirected.
  rs.dos->ConsoleOut(0x1B);
  rs.dos->ConsoleOut(0x5B);
  switch (which) {
    case kClearScreen:
      rs.dos->ConsoleOut(0x32);
      rs.dos->ConsoleOut(0x4A);
      break;
    case kDeleteLine:
      rs.dos->ConsoleOut(0x4D);
      break;
    case kCursorDown:
      rs.dos->ConsoleOut(0x42);
      break;
  }
}

}  // namespace pixo
