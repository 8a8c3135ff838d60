/// The command line of LHA.EXE: `e|x [options] ARCHIVE [DESTDIR/]`,
/// `l|v ARCHIVE`, `t ARCHIVE`. Options are accepted anywhere after the
/// command; -n (and -n2 and the like) silences the per-file lines, the
/// others are ignored.
#pragma once

#include <string>
#include <vector>

namespace lha {

enum class Action { kHelp, kExtract, kList, kTest };

struct Command {
  Action action = Action::kHelp;
  std::string archive;
  std::string destination;  // empty: the current directory
  bool quiet = false;
  std::string error;  // set when the command line is wrong
};

Command ParseCommand(const std::vector<std::string>& args);

extern const char kHelpText[];

}  // namespace lha
