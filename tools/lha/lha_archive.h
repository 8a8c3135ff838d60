/// Extracting, listing and testing an LZH archive with liblhasa, which reads
/// every method of the DOS era (-lh0- to -lh7-, -lhx-, -lz4-, -lz5-, -lzs-,
/// -pm0- to -pm2-) and header levels 0 to 3.
#pragma once

#include "lha_command.h"

namespace lha {

/// Runs the command; the result is the exit status.
int RunCommand(const Command& command);

}  // namespace lha
