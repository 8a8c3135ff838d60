#include "zip_archive.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "destination.h"
#include "entry_name.h"
#include "file_entry.h"
#include "legacy.h"
#include "platform/dos_time.h"
#include "report.h"
#include "zip_member_reader.h"

namespace pkunzip {

namespace {

constexpr char kProgram[] = "PKUNZIP.EXE";
constexpr uint8_t kMadeOnUnix = 3;

enum class Kind { kFile, kDirectory, kLink, kSpecial };

Kind KindOf(const ZipMember& m) {
  if (!m.name.empty() && (m.name.back() == '/' || m.name.back() == '\\')) {
    return Kind::kDirectory;
  }
  if (m.made_by_system == kMadeOnUnix) {
    unsigned type = (m.external_attributes >> 16) & 0170000;
    if (type == 0040000) return Kind::kDirectory;
    if (type == 0120000) return Kind::kLink;
    // A FIFO mode is what zip records for data it read from a pipe ("-"):
    // that is a file's data. Devices and sockets hold none.
    if (type != 0 && type != 0100000 && type != 0010000) return Kind::kSpecial;
  }
  if (m.external_attributes & 0x10) return Kind::kDirectory;  // the DOS directory bit
  return Kind::kFile;
}

std::optional<int64_t> UnixTime(uint32_t dos) {
  std::tm tm = pixo::LocalTmOf(pixo::UnpackDosDateTime(dos));
  if (tm.tm_mon < 0 || tm.tm_mday == 0) return std::nullopt;
  time_t t = mktime(&tm);
  if (t == static_cast<time_t>(-1)) return std::nullopt;
  return t;
}

// Decodes a member by the road its method takes; each block goes to sink.
bool Decode(const std::string& path, const ZipMember& m,
            const std::function<bool(const void*, size_t, std::string*)>& sink,
            std::string* error) {
  if (!IsLegacyMethod(m.method)) return DecodeMember(path, m, sink, error);
  std::vector<uint8_t> data;
  if (!DecodeLegacyMember(path, m, &data, error)) return false;
  return data.empty() || sink(data.data(), data.size(), error);
}

void PrintListLine(const ZipMember& m, const std::string& shown) {
  char when[32] = "";
  std::optional<int64_t> t = UnixTime(m.dos_date_time);
  if (t) {
    time_t tt = static_cast<time_t>(*t);
    std::tm tm{};
    if (localtime_r(&tt, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
  }
  std::printf("%10llu %10llu %5u %16s  %s\n", static_cast<unsigned long long>(m.size),
              static_cast<unsigned long long>(m.compressed_size), m.method, when,
              archive_common::Escaped(shown).c_str());
}

}  // namespace

int RunCommand(const Command& c) {
  struct stat st;
  if (stat(c.archive.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
    archive_common::Report(kProgram, c.archive, "cannot open: no such file");
    return 2;
  }
  std::vector<ZipMember> members;
  std::string error;
  if (!ReadZipDirectory(c.archive, &members, &error)) {
    archive_common::Report(kProgram, c.archive, error);
    return 2;
  }
  archive_common::Destination dest;
  if (c.action == Action::kExtract &&
      !dest.Open(c.destination.empty() ? "." : c.destination, &error)) {
    archive_common::Report(kProgram, "", error);
    return 2;
  }

  if (c.action == Action::kExtract) {
    // The central directory declares every size at once: an archive that
    // says it would fill the disk writes nothing.
    uint64_t declared = 0;
    for (const ZipMember& m : members) {
      if (KindOf(m) == Kind::kFile) declared += std::min<uint64_t>(m.size, UINT64_MAX - declared);
    }
    if (!dest.Admits(declared, &error)) {
      archive_common::Report(kProgram, c.archive, error);
      return archive_common::EndStoppedExtraction(kProgram, c.archive, dest);
    }
  }

  bool failed = false;
  uint64_t total_size = 0;
  for (ZipMember m : members) {
    if (!m.utf8_name) {
      if (std::optional<std::string> unicode = UnicodePathName(c.archive, m)) {
        m.name = *unicode;
        m.utf8_name = true;
      }
    }
    std::string shown = archive_common::ShownName(m.name, m.utf8_name);
    Kind kind = KindOf(m);
    if (c.action == Action::kList) {
      PrintListLine(m, shown);
      total_size += m.size;
      continue;
    }
    if (kind != Kind::kFile) continue;  // only files are extracted or tested

    archive_common::EntryName name = archive_common::FlatEntryName(m.name, m.utf8_name);
    if (c.action == Action::kExtract && !name.usable) {
      archive_common::Report(kProgram, shown, "not extracted: " + name.problem);
      failed = true;
      continue;
    }
    if (m.flags & 0x0001) {
      archive_common::Report(kProgram, shown,
                             "encrypted member: not extracted (no password support)");
      failed = true;
      continue;
    }
    auto decode = [&c, &m](archive_common::EntryFile* file, std::string* why) {
      // A test decodes into nothing.
      auto sink = [file](const void* data, size_t size, std::string* e) {
        return !file || file->Write(data, size, e);
      };
      return Decode(c.archive, m, sink, why);
    };
    if (!archive_common::TestOrExtractFile(kProgram, c, shown, name, dest, m.size,
                                           UnixTime(m.dos_date_time), decode)) {
      failed = true;
    }
    if (dest.stopped()) return archive_common::EndStoppedExtraction(kProgram, c.archive, dest);
  }
  if (c.action == Action::kList) {
    std::printf("%zu members, %llu bytes\n", members.size(),
                static_cast<unsigned long long>(total_size));
  }
  return failed ? 1 : 0;
}

}  // namespace pkunzip
