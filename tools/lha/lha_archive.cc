#include "lha_archive.h"

#include <lhasa.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>

#include "crc16.h"
#include "destination.h"
#include "entry_name.h"
#include "file_entry.h"
#include "lzh_name.h"
#include "report.h"

namespace lha {

namespace {

constexpr char kProgram[] = "LHA.EXE";

enum class Kind { kFile, kDirectory, kLink, kSpecial };

Kind KindOf(const LHAFileHeader& h) {
  if (std::strcmp(h.compress_method, LHA_COMPRESS_TYPE_DIR) == 0) {
    return h.symlink_target ? Kind::kLink : Kind::kDirectory;
  }
  if (LHA_FILE_HAVE_EXTRA(&h, LHA_FILE_UNIX_PERMS)) {
    unsigned type = h.unix_perms & 0170000;
    if (type != 0 && type != 0100000) return Kind::kSpecial;  // device, FIFO, socket
  }
  return Kind::kFile;
}

bool MethodKnown(const LHAFileHeader& h) {
  char method[sizeof h.compress_method];
  std::memcpy(method, h.compress_method, sizeof method);
  return lha_decoder_for_name(method) != nullptr;
}

// Decodes the current entry, checking its length and CRC; the data goes to
// *file when there is one. False with *error for a damaged entry.
bool DecodeEntry(LHAReader* reader, const LHAFileHeader& h, archive_common::EntryFile* file,
                 std::string* error) {
  uint16_t crc = 0;
  size_t total = 0;
  static unsigned char buffer[65536];
  for (;;) {
    size_t n = lha_reader_read(reader, buffer, sizeof buffer);
    if (n == 0) break;
    crc = UpdateCrc16(crc, buffer, n);
    total += n;
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // A kilobyte can claim gigabytes of output; decoding them all is no
    // fault, only too slow for a fuzzer to get past.
    if (total > (size_t{8} << 20)) {
      *error = "damaged entry: too large to decode while fuzzing";
      return false;
    }
#endif
    if (file && !file->Write(buffer, n, error)) return false;
  }
  // liblhasa hands out only the data fork of a Macintosh entry stored in
  // MacBinary form; the length and the CRC cover the whole MacBinary stream
  // (a 128-byte header, the fork, padding), so they cannot be checked here.
  if (h.os_type == LHA_OS_TYPE_MACOS && total + 128 <= h.length) return true;
  if (total != h.length) {
    *error = "damaged entry: the data ends early";
    return false;
  }
  if (crc != h.crc) {
    *error = "damaged entry: CRC error";
    return false;
  }
  return true;
}

void PrintListLine(const LHAFileHeader& h, const std::string& shown, Kind kind) {
  char when[32] = "";
  time_t t = h.timestamp;
  std::tm tm{};
  if (localtime_r(&t, &tm)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &tm);
  std::string name = shown;
  if (kind == Kind::kDirectory && (name.empty() || name.back() != '/')) name += '/';
  if (kind == Kind::kLink) name += std::string(" -> ") + h.symlink_target;
  std::printf("%10zu %10zu %-5.5s %s  %s\n", h.length, h.compressed_length, h.compress_method, when,
              archive_common::Escaped(name).c_str());
}

}  // namespace

int RunCommand(const Command& c) {
  FILE* in = std::fopen(c.archive.c_str(), "rb");
  struct stat st;
  if (!in || fstat(fileno(in), &st) != 0 || S_ISDIR(st.st_mode)) {
    archive_common::Report(kProgram, c.archive,
                           in ? "is no file" : std::string("cannot open: ") + std::strerror(errno));
    if (in) std::fclose(in);
    return 2;
  }
  archive_common::Destination dest;
  std::string error;
  if (c.action == Action::kExtract &&
      !dest.Open(c.destination.empty() ? "." : c.destination, &error)) {
    archive_common::Report(kProgram, "", error);
    std::fclose(in);
    return 2;
  }
  LHAInputStream* stream = lha_input_stream_from_FILE(in);
  LHAReader* reader = stream ? lha_reader_new(stream) : nullptr;
  if (!reader) {
    archive_common::Report(kProgram, c.archive, "cannot read");
    if (stream) lha_input_stream_free(stream);
    std::fclose(in);
    return 2;
  }
  // Directories are never made, so none needs its metadata set afterwards.
  lha_reader_set_dir_policy(reader, LHA_READER_DIR_PLAIN);

  int entries = 0;
  bool failed = false;
  size_t total_length = 0;
  while (LHAFileHeader* h = lha_reader_next_file(reader)) {
    ++entries;
    std::string stored = StoredName(*h);
    std::string shown = archive_common::ShownName(stored, false);
    Kind kind = KindOf(*h);
    if (c.action == Action::kList) {
      PrintListLine(*h, shown, kind);
      total_length += h->length;
      continue;
    }
    if (kind != Kind::kFile) continue;  // only files are extracted or tested

    archive_common::EntryName name = archive_common::FlatEntryName(stored, false);
    if (c.action == Action::kExtract && !name.usable) {
      archive_common::Report(kProgram, shown, "not extracted: " + name.problem);
      failed = true;
      continue;
    }
    if (!MethodKnown(*h)) {
      archive_common::Report(kProgram, shown,
                             std::string("unsupported method ") + h->compress_method);
      failed = true;
      continue;
    }
    std::optional<int64_t> mtime;
    if (h->timestamp != 0) mtime = h->timestamp;
    auto decode = [reader, h](archive_common::EntryFile* file, std::string* why) {
      return DecodeEntry(reader, *h, file, why);
    };
    if (!archive_common::TestOrExtractFile(kProgram, c, shown, name, dest, h->length, mtime,
                                           decode)) {
      failed = true;
    }
    if (dest.stopped()) break;
  }
  if (c.action == Action::kList) std::printf("%d entries, %zu bytes\n", entries, total_length);

  lha_reader_free(reader);
  lha_input_stream_free(stream);
  std::fclose(in);
  if (dest.stopped()) return archive_common::EndStoppedExtraction(kProgram, c.archive, dest);
  if (entries == 0 && st.st_size > 1) {
    archive_common::Report(kProgram, c.archive,
                           "no entry can be read: no LZH archive, or a damaged one");
    return 2;
  }
  return failed ? 1 : 0;
}

}  // namespace lha
