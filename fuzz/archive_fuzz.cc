// The archivers on damaged archives: the input is written to a file and
// tested, listed and extracted by LHA.EXE's or PKUNZIP.EXE's code (chosen
// at build time; run it with -close_fd_mask=3 to silence the archivers'
// lines). Whatever the bytes, extraction writes only plain files
// directly inside the destination.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/temp_dir.h"

#if defined(FUZZ_LHA)
#include "lha_archive.h"
#include "lha_command.h"
namespace archiver = lha;
#define ARCHIVE_NAME "in.lzh"
#else
#include "pkunzip_command.h"
#include "zip_archive.h"
namespace archiver = pkunzip;
#define ARCHIVE_NAME "in.zip"
#endif

namespace {

std::string& Base() {
  static std::string base;
  return base;
}

// Removes every entry of the destination; a directory there is a finding.
void EmptyDestination(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) __builtin_trap();
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string path = dir + "/" + name;
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) __builtin_trap();
    unlink(path.c_str());
  }
  closedir(d);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static test_support::TempDir* dir = new test_support::TempDir;
  Base() = dir->Path();
  dir->MakeDir("out");
  std::atexit([] {
    EmptyDestination(Base() + "/out");
    delete dir;
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string archive = Base() + "/" ARCHIVE_NAME;
  std::FILE* f = std::fopen(archive.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  for (archiver::Action action :
       {archiver::Action::kTest, archiver::Action::kList, archiver::Action::kExtract}) {
    archiver::Command c;
    c.action = action;
    c.archive = archive;
    c.destination = Base() + "/out/";
    c.quiet = true;
    archiver::RunCommand(c);
  }
  EmptyDestination(Base() + "/out");
  return 0;
}
