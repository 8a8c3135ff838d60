// PKUNZIP.EXE: the ZIP archiver that pixo runs to unpack an archive into its
// work directory.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pkunzip_command.h"
#include "report.h"
#include "zip_archive.h"

int main(int argc, char** argv) {
  // What is unpacked is often bound for a temporary directory that others
  // can look into: nothing made here is readable by them.
  umask(077);
  std::vector<std::string> args(argv + 1, argv + argc);
  pkunzip::Command command = pkunzip::ParseCommand(args);
  if (command.action == pkunzip::Action::kHelp) {
    std::fputs(pkunzip::kHelpText, stdout);
    return 0;
  }
  if (!command.error.empty()) {
    archive_common::Report("PKUNZIP.EXE", "", command.error);
    std::fputs(pkunzip::kHelpText, stderr);
    return 2;
  }
  return pkunzip::RunCommand(command);
}
