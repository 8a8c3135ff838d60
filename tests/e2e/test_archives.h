// Archives that the end-to-end tests write: LZH through the test writer of
// LHA.EXE, ZIP through libarchive, every member stored as given.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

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

// Whether libarchive did what was asked; a test that gets a damaged
// archive from here fails here, not in what it tests.
inline bool ZipStepOk(struct archive* a, la_ssize_t result, const char* step) {
  if (result >= ARCHIVE_OK) return true;
  ADD_FAILURE() << "writing the test ZIP: " << step << ": "
                << (archive_error_string(a) ? archive_error_string(a) : "no reason given");
  return false;
}

// A ZIP of stored members as libarchive writes them, names as given; the
// archive grows in memory as libarchive writes it.
inline std::string Zip(const std::vector<ZipMember>& members) {
  std::string out;
  struct archive* a = archive_write_new();
  auto write = [](struct archive*, void* to, const void* data, size_t size) -> la_ssize_t {
    static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
    return static_cast<la_ssize_t>(size);
  };
  bool ok = ZipStepOk(a, archive_write_set_format_zip(a), "format") &&
            ZipStepOk(a, archive_write_set_options(a, "zip:compression=store"), "options") &&
            ZipStepOk(a, archive_write_set_bytes_in_last_block(a, 1), "block") &&
            ZipStepOk(a, archive_write_open(a, &out, nullptr, write, nullptr), "open");
  for (const ZipMember& m : members) {
    if (!ok) break;
    struct archive_entry* e = archive_entry_new();
    archive_entry_copy_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.type);
    archive_entry_set_perm(e, 0644);
    if (m.type == AE_IFLNK) {
      archive_entry_copy_symlink(e, m.data.c_str());
      archive_entry_set_size(e, 0);
      ok = ZipStepOk(a, archive_write_header(a, e), "header");
    } else {
      archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
      ok = ZipStepOk(a, archive_write_header(a, e), "header");
      if (ok) {
        const la_ssize_t wrote = archive_write_data(a, m.data.data(), m.data.size());
        ok = ZipStepOk(a, wrote, "data");
        if (ok && static_cast<size_t>(wrote) != m.data.size()) {
          ADD_FAILURE() << "writing the test ZIP: " << m.name << " took " << wrote << " of "
                        << m.data.size() << " bytes";
          ok = false;
        }
      }
    }
    archive_entry_free(e);
  }
  if (ok) ZipStepOk(a, archive_write_close(a), "close");
  archive_write_free(a);
  return out;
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
