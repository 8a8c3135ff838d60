/// The command line of PKUNZIP.EXE. pixo runs `e DESTDIR/ ARCHIVE>null`,
/// which reaches it as `e DESTDIR/ ARCHIVE >null`: the word ending in '/' is
/// the destination, the other the archive, and an argument that begins with
/// '>' (a redirection no shell performed) ends the line, which also
/// silences the per-file lines. A '>' inside a word is part of a name. The ordinary order
/// `[options] ARCHIVE [DESTDIR/]` works too; -t tests, -v (or -l) lists,
/// other options are ignored.
#pragma once

#include <string>
#include <vector>

#include "command.h"

namespace pkunzip {

using archive_common::Action;
using archive_common::Command;

Command ParseCommand(const std::vector<std::string>& args);

extern const char kHelpText[];

}  // namespace pkunzip
