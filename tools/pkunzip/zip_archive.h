/// Extracting, listing and testing a ZIP archive. The central directory
/// gives the members, their stored names and flags; members of the methods
/// of PKZIP before version 2 go to the legacy decoders, every other member
/// to libarchive (stored, deflate and whatever else it reads).
#pragma once

#include "pkunzip_command.h"

namespace pkunzip {

/// Runs the command; the result is the exit status.
int RunCommand(const Command& command);

}  // namespace pkunzip
