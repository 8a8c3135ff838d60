#include "support/zip_writer.h"

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <memory>
#include <stdexcept>

namespace test_support {

namespace {

// Throws unless libarchive did what was asked.
void Check(struct archive* a, la_ssize_t result, const std::string& step) {
  if (result >= ARCHIVE_OK) return;
  const char* reason = archive_error_string(a);
  throw std::runtime_error("writing a ZIP archive: " + step + ": " +
                           (reason ? reason : "no reason given"));
}

la_ssize_t Append(struct archive*, void* to, const void* data, size_t size) {
  static_cast<std::string*>(to)->append(static_cast<const char*>(data), size);
  return static_cast<la_ssize_t>(size);
}

void Put16(std::string* s, uint32_t v) {
  s->push_back(static_cast<char>(v & 0xFF));
  s->push_back(static_cast<char>((v >> 8) & 0xFF));
}

void Put32(std::string* s, uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}

}  // namespace

std::string MakeZip(const std::vector<ZipMember>& members, const ZipOptions& options) {
  std::string out;
  std::unique_ptr<struct archive, int (*)(struct archive*)> owner(archive_write_new(),
                                                                  archive_write_free);
  struct archive* a = owner.get();
  if (!a) throw std::runtime_error("writing a ZIP archive: out of memory");
  Check(a, archive_write_set_format_zip(a), "format");
  Check(a,
        archive_write_set_options(
            a, options.deflate ? "zip:compression=deflate" : "zip:compression=store"),
        "options");
  Check(a, archive_write_set_bytes_in_last_block(a, 1), "block");
  Check(a, archive_write_open(a, &out, nullptr, Append, nullptr), "open");
  for (const ZipMember& m : members) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> owned(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry* e = owned.get();
    if (!e) throw std::runtime_error("writing a ZIP archive: out of memory");
    archive_entry_copy_pathname(e, m.name.c_str());
    archive_entry_set_filetype(e, m.symlink ? AE_IFLNK : AE_IFREG);
    archive_entry_set_perm(e, 0644);
    if (options.mtime != 0) archive_entry_set_mtime(e, options.mtime, 0);
    if (m.symlink) {
      archive_entry_copy_symlink(e, m.data.c_str());
      archive_entry_set_size(e, 0);
      Check(a, archive_write_header(a, e), m.name + ": header");
      continue;
    }
    archive_entry_set_size(e, static_cast<la_int64_t>(m.data.size()));
    Check(a, archive_write_header(a, e), m.name + ": header");
    const la_ssize_t wrote = archive_write_data(a, m.data.data(), m.data.size());
    Check(a, wrote, m.name + ": data");
    if (static_cast<size_t>(wrote) != m.data.size()) {
      throw std::runtime_error("writing a ZIP archive: " + m.name + ": took " +
                               std::to_string(wrote) + " of " + std::to_string(m.data.size()) +
                               " bytes");
    }
  }
  Check(a, archive_write_close(a), "close");
  return out;
}

std::string MakeRawZip(const std::vector<RawZipEntry>& entries) {
  std::string out, directory;
  for (const RawZipEntry& e : entries) {
    uint32_t crc =
        crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size()));
    uint32_t flags = (e.utf8 ? 0x0800 : 0) | (e.encrypted ? 0x0001 : 0);
    uint32_t offset = static_cast<uint32_t>(out.size());
    uint32_t size = static_cast<uint32_t>(e.data.size());
    uint32_t date_time = (uint32_t{(2001 - 1980) << 9 | 2 << 5 | 3} << 16) | (4 << 11);
    out += "PK\x03\x04";
    Put16(&out, 10);
    Put16(&out, flags);
    Put16(&out, 0);  // stored
    Put32(&out, date_time);
    Put32(&out, crc);
    Put32(&out, size);
    Put32(&out, size);
    Put16(&out, static_cast<uint32_t>(e.name.size()));
    Put16(&out, 0);
    out += e.name;
    out += e.data;

    directory += "PK\x01\x02";
    Put16(&directory, e.unix_mode ? (3 << 8 | 30) : 20);  // made by: Unix or MS-DOS
    Put16(&directory, 10);
    Put16(&directory, flags);
    Put16(&directory, 0);
    Put32(&directory, date_time);
    Put32(&directory, crc);
    Put32(&directory, size);
    Put32(&directory, size);
    Put16(&directory, static_cast<uint32_t>(e.name.size()));
    Put16(&directory, 0);  // extra
    Put16(&directory, 0);  // comment
    Put16(&directory, 0);  // disk
    Put16(&directory, 0);  // internal attributes
    Put32(&directory, e.unix_mode ? e.unix_mode << 16 : e.dos_attributes);
    Put32(&directory, offset);
    directory += e.name;
  }
  uint32_t directory_offset = static_cast<uint32_t>(out.size());
  out += directory;
  out += "PK\x05\x06";
  Put16(&out, 0);
  Put16(&out, 0);
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put16(&out, static_cast<uint32_t>(entries.size()));
  Put32(&out, static_cast<uint32_t>(directory.size()));
  Put32(&out, directory_offset);
  Put16(&out, 0);
  return out;
}

}  // namespace test_support
