#include "zip_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <ctime>
#include <memory>

namespace samples {

bool WriteZip(const std::string& path, const std::vector<ArchiveMember>& members,
              std::string* error) {
  std::unique_ptr<archive, int (*)(archive*)> zip(archive_write_new(), archive_write_free);
  if (!zip) {
    *error = path + ": out of memory";
    return false;
  }
  auto fail = [&]() {
    *error = path + ": " +
             (archive_error_string(zip.get()) ? archive_error_string(zip.get())
                                              : "cannot write the archive");
    return false;
  };
  if (archive_write_set_format_zip(zip.get()) != ARCHIVE_OK) return fail();
  if (archive_write_open_filename(zip.get(), path.c_str()) != ARCHIVE_OK) return fail();
  // One fixed date for every member: the same collection every time.
  const time_t stamp = 946814400;  // 2000-01-02 12:00 UTC
  for (const ArchiveMember& m : members) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    if (!entry) return fail();
    archive_entry_set_pathname(entry.get(), m.name.c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(m.data.size()));
    archive_entry_set_mtime(entry.get(), stamp, 0);
    if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK) return fail();
    if (archive_write_data(zip.get(), m.data.data(), m.data.size()) !=
        static_cast<la_ssize_t>(m.data.size())) {
      return fail();
    }
  }
  if (archive_write_close(zip.get()) != ARCHIVE_OK) return fail();
  return true;
}

}  // namespace samples
