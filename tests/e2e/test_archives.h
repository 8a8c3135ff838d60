// Archives that the end-to-end tests write: LZH through the test writer of
// LHA.EXE, ZIP through libarchive, every member stored as given.
#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "testing/lzh_writer.h"

namespace pixo::e2e {

using Members = std::vector<std::pair<std::string, std::string>>;

inline std::string Lzh(const Members& members) {
  std::vector<lha_testing::LzhEntry> entries;
  for (const auto& [name, data] : members) entries.push_back({name, data});
  return lha_testing::MakeLzh(entries);
}

struct ZipMember {
  std::string name;
  std::string data;  // a symbolic link's target for AE_IFLNK
  unsigned type = AE_IFREG;
};

// A ZIP of stored members as libarchive writes them, names as given.
inline std::string Zip(const std::vector<ZipMember>& members) {
  struct archive* a = archive_write_new();
  archive_write_set_format_zip(a);
  archive_write_set_options(a, "zip:compression=store");
  std::vector<char> buffer(8 << 20);
  size_t used = 0;
  archive_write_open_memory(a, buffer.data(), buffer.size(), &used);
  for (const ZipMember& m : members) {
    struct archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    if (m.type == AE_IFLNK) {
      archive_entry_copy_symlink(e, m.data.c_str());
      archive_entry_set_size(e, 0);
      archive_write_header(a, e);
    } else {
      archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
      archive_write_header(a, e);
      archive_write_data(a, m.data.data(), m.data.size());
    }
    archive_entry_free(e);
  }
  archive_write_close(a);
  archive_write_free(a);
  return std::string(buffer.data(), used);
}

// The machine of the archive tests on drive C: (the temporary directory):
// pixo and its pixo.def in C:\PROG, the shipped archivers in C:\TOOLS,
// the temporary base C:\TMP. Returns the path of pixo.
inline std::string InstallPixoWithArchivers(TempDir& tmp, const std::string& pixo_def) {
  std::string program = InstallProgram("pixo", tmp.Path("prog"));
  tmp.Write("prog/pixo.def", pixo_def);
  InstallProgram("LHA.EXE", tmp.Path("tools"));
  InstallProgram("PKUNZIP.EXE", tmp.Path("tools"));
  tmp.MakeDir("tmp");
  return program;
}

}  // namespace pixo::e2e
