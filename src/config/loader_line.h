/// A viewer line of pixo.def ("*MAG=MLD.EXE /v"), taken apart by positions.
#pragma once

#include "platform/text.h"
#include "state/run_state.h"

namespace pixo {

/// Fills entry from a line that begins with "*". With e the position of the
/// first "=" and d that of the first ".", the extension is the e - 2 bytes
/// from position 2, the program name the d - 1 bytes from position e + 1
/// (both cut to their bounds, then without spaces), and the arguments the
/// bytes from position d + 5.
void ReadLoaderLine(const Text255& line, LoaderEntry& entry);

}  // namespace pixo
