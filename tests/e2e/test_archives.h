// Archives that the end-to-end tests write, every member stored as given
// (tests/support: the LZH writer and libarchive's ZIP writer).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/lzh_writer.h"
#include "support/zip_writer.h"

namespace pixo::e2e {

using Members = std::vector<std::pair<std::string, std::string>>;
using test_support::ZipMember;

inline std::string Lzh(const Members& members) {
  std::vector<test_support::LzhEntry> entries;
  for (const auto& [name, data] : members) entries.push_back({name, data});
  return test_support::MakeLzh(entries);
}

inline std::string Zip(const std::vector<ZipMember>& members) {
  return test_support::MakeZip(members);
}

// The machine of the archive tests on drive C: (the temporary directory):
// InstallPixo's, and the shipped archivers in C:\TOOLS. Returns the path
// of pixo.
inline std::string InstallPixoWithArchivers(TempDir& tmp, const std::string& pixo_def) {
  std::string program = InstallPixo(tmp, pixo_def);
  InstallProgram("LHA.EXE", tmp.Path("tools"));
  InstallProgram("PKUNZIP.EXE", tmp.Path("tools"));
  return program;
}

}  // namespace pixo::e2e
