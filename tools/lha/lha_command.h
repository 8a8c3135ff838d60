/// The command line of LHA.EXE: `e|x [options] ARCHIVE [DESTDIR/]`,
/// `l|v ARCHIVE`, `t ARCHIVE`. Options are accepted anywhere after the
/// command; -n (and -n2 and the like) silences the per-file lines, the
/// others are ignored.
#pragma once

#include <string>
#include <vector>

#include "command.h"

namespace lha {

using archive_common::Action;
using archive_common::Command;

Command ParseCommand(const std::vector<std::string>& args);

extern const char kHelpText[];

}  // namespace lha
