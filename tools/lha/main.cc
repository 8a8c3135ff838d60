// LHA.EXE: the LZH archiver that pixo runs to unpack an archive into its
// work directory.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "lha_archive.h"
#include "lha_command.h"
#include "report.h"

int main(int argc, char** argv) {
  // What is unpacked is often bound for a temporary directory that others
  // can look into: nothing made here is readable by them.
  umask(077);
  std::vector<std::string> args(argv + 1, argv + argc);
  lha::Command command = lha::ParseCommand(args);
  if (!command.error.empty()) {
    archive_common::Report("LHA.EXE", "", command.error);
    std::fputs(lha::kHelpText, stderr);
    return 2;
  }
  if (command.action == lha::Action::kHelp) {
    std::fputs(lha::kHelpText, stdout);
    return 0;
  }
  return lha::RunCommand(command);
}
