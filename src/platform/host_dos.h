/// The host layer: the DOS services on a POSIX machine, as docs/platform.md
/// describes them (drives from PIXO_DRIVES, short names, Shift-JIS names
/// over UTF-8 host names, attribute words, the console).
#pragma once

#include <memory>

#include "platform/dos.h"

namespace pixo {

/// The exit status of a run whose PIXO_DRIVES cannot be used: an entry not
/// understood, a letter given twice, a directory missing or no directory.
inline constexpr int kExitBadDriveSettings = 78;

/// The host layer for this process; argc and argv as main received them.
/// Ends the process with kExitBadDriveSettings, after a diagnostic line per
/// entry, when PIXO_DRIVES cannot be used.
std::unique_ptr<Dos> CreateHostDos(int argc, char** argv);

}  // namespace pixo
