/// The host layer: the DOS services on a POSIX machine, as shared/platform
/// rules describe them (drives from PIXO_DRIVES, short names, Shift-JIS
/// names over UTF-8 host names, attribute words, the console).
#pragma once

#include <memory>

#include "platform/dos.h"

namespace pixo {

/// The host layer for this process; argc and argv as main received them.
std::unique_ptr<Dos> CreateHostDos(int argc, char** argv);

}  // namespace pixo
