/// What an archiver's command line asks for, once its own parser has read
/// it: LHA.EXE and PKUNZIP.EXE spell their command lines differently but
/// ask for the same things.
#pragma once

#include <string>

namespace archive_common {

enum class Action { kHelp, kExtract, kList, kTest };

struct Command {
  Action action = Action::kHelp;
  std::string archive;
  std::string destination;  // empty: the current directory
  bool quiet = false;
  std::string error;  // set when the command line is wrong
};

}  // namespace archive_common
