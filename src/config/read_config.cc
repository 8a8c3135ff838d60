// Reading pixo.def: viewers, tool settings and author groups.
#include "config/read_config.h"

#include "config/def_encoding.h"
#include "config/def_path.h"
#include "config/def_reader.h"
#include "config/group_line.h"
#include "config/key_line.h"
#include "config/loader_line.h"
#include "platform/dos_path.h"
#include "platform/encoding.h"
#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// A UTF-8 line may take up to four bytes for each Shift-JIS byte it
// becomes, and the Shift-JIS form keeps 255 bytes.
constexpr size_t kUtf8LineBytes = 4 * kMaxText;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The end of a run without a usable pixo.def: standard error says why in
// words, and the run ends with status 78 before any file is looked at.
[[noreturn]] void StopForConfig(RunState& rs, const Text255& path, std::string_view why) {
  Diagnose(rs, DosAndHostPath(rs, path.View()) + " " + std::string(why) +
                   "; no file was handled (status 78)");
  EndProcess(rs, kExitConfig);
}

// The message of a pixo.def that is not there, also where it cannot be
// opened: the system has no other.
[[noreturn]] void ReportMissing(RunState& rs, const Text255& path, std::string_view why) {
  PrintLine(rs, lines::kDefMissing);
  PrintLine(rs, lines::kDefRename);
  StopForConfig(rs, path, why);
}

// A read that fails part-way: the runtime error line as the system shows it.
[[noreturn]] void StopUnreadable(RunState& rs, int code, std::string_view where,
                                 const Text255& path) {
  const std::string why = "cannot be read (" + WhyFailed(rs, code, path.View()) + ")";
  (void)FailFile(rs, code, where);  // its line; the run ends here all the same
  StopForConfig(rs, path, why);
}

bool IsArchivePattern(std::string_view path) {
  const PathParts parts = SplitPath(path);
  return parts.ext == ".LZH" || parts.ext == ".ZIP";
}

// Whether a file argument is a directory that holds archives, which its
// sweep unpacks. A name that is no directory lists nothing below it.
bool HoldsArchives(RunState& rs, std::string_view argument) {
  if (argument.find_first_of("*?") != std::string_view::npos) return false;
  std::string dir(argument);
  if (!EndsWithSeparator(dir)) dir += '\\';
  for (const char* pattern : {"*.LZH", "*.ZIP"}) {
    DosSearchHit hit;
    if (rs.dos->FindFirst(dir + pattern, kMaskFiles, &hit) == kDosOk) return true;
  }
  return false;
}

// What a run needs of the viewer lines: the filer shows files with them,
// and archive mode knows an image by their extensions, for an archive
// pattern and for the archives of a directory argument. Plain batch mode
// needs none.
bool NeedsViewerLines(RunState& rs) {
  if (rs.options.filer_mode || IsArchivePattern(rs.CurrentPath.View())) return true;
  for (const PathText& argument : rs.options.file_arguments) {
    if (IsArchivePattern(argument.View()) || HoldsArchives(rs, argument.View())) return true;
  }
  return false;
}

// Reads the next line; a file in UTF-8 is converted to Shift-JIS line by
// line. A line with a character that has no Shift-JIS form is said and read
// as a comment, so that it adds nothing.
void ReadLineOrStop(RunState& rs, DefReader& reader, Text255* line, const Text255& path,
                    bool utf8) {
  if (!utf8) {
    int code = ReadDefLine(reader, line);
    if (code != kDosOk) StopUnreadable(rs, code, "ReadConfig/read", path);
    return;
  }
  char bytes[kUtf8LineBytes];
  size_t length = 0;
  int code = ReadDefLineBytes(reader, bytes, sizeof bytes, &length);
  if (code != kDosOk) StopUnreadable(rs, code, "ReadConfig/read", path);
  std::string_view text(bytes, length);
  if (reader.lines_read == 1 && text.substr(0, 3) == kByteOrderMark) text.remove_prefix(3);
  std::string sjis;
  if (Utf8ToSjis(text, &sjis)) {
    *line = sjis;
    return;
  }
  Diagnose(rs, DosAndHostPath(rs, path.View()) + " line " + std::to_string(reader.lines_read) +
                   " holds a character with no Shift-JIS form; the line is ignored");
  *line = ";";
}

}  // namespace

void ReadConfig(RunState& rs) {
  Text255 path = DefPathInUse(rs);

  // Any file that can be read is read, whatever its attribute bits (a
  // read-only pixo.def is the usual thing on a write-protected disk).
  uint16_t attr = 0;
  int code = rs.dos->GetAttr(path.View(), &attr);
  if (code != kDosOk) ReportMissing(rs, path, "is not there");
  if (attr & (kAttrDirectory | kAttrVolume)) ReportMissing(rs, path, "is no file");

  DefReader reader;
  code = OpenDefReader(reader, *rs.dos, path.View());
  if (code != kDosOk) {
    ReportMissing(rs, path, "cannot be opened (" + WhyFailed(rs, code, path.View()) + ")");
  }
  bool utf8 = false;
  code = DecideDefEncoding(rs, path.View(), &utf8);
  if (code != kDosOk) StopUnreadable(rs, code, "ReadConfig/read", path);

  int group = 0;
  int aliases = 0;
  int loaders = 0;
  bool loaders_left_out = false;
  bool aliases_left_out = false;
  for (;;) {
    ++group;  // every line but a comment is a group line
    Text255 line;
    ReadLineOrStop(rs, reader, &line, path, utf8);
    // Comments are skipped without an end-of-file test, so a comment as
    // the last line is followed by one more, empty, line.
    while (line.At(1) == ';') ReadLineOrStop(rs, reader, &line, path, utf8);

    if (line.At(1) == '*') {
      if (loaders < kLoaderCapacity) {
        ++loaders;
        ReadLoaderLine(line, rs.LoaderTable[loaders]);
      } else {
        loaders_left_out = true;
      }
    }
    ApplyKeyLine(rs, line);
    if (!AddGroupLine(rs, line, group, &aliases)) aliases_left_out = true;

    bool at_end = false;
    code = DefReaderAtEnd(reader, &at_end);
    if (code != kDosOk) StopUnreadable(rs, code, "ReadConfig/eof", path);
    if (at_end) break;
  }
  code = CloseDefReader(reader);
  if (code != kDosOk) StopUnreadable(rs, code, "ReadConfig/close", path);

  rs.AliasCount = static_cast<int16_t>(aliases);
  rs.AliasLookup.Build(rs.AliasTable, rs.AliasCount);
  rs.GroupCount = static_cast<int16_t>(group < kGroupCapacity ? group : kGroupCapacity);
  if (loaders_left_out) {
    Diagnose(rs, DosAndHostPath(rs, path.View()) +
                     " has more than 99 viewer lines; only the first 99 are used");
  }
  if (aliases_left_out) {
    Diagnose(rs, DosAndHostPath(rs, path.View()) +
                     " has more author groups or aliases than fit (32767 each); the rest are "
                     "ignored");
  }

  if (loaders == 0 && NeedsViewerLines(rs)) {
    PrintLine(rs, lines::kNoLoader);
    StopForConfig(rs, path,
                  rs.options.filer_mode
                      ? "defines no viewer line (*EXT=PROGRAM), which filer mode needs"
                      : "defines no viewer line (*EXT=PROGRAM), whose extensions tell "
                        "archive mode the images in an archive");
  }
  rs.LoaderCount = static_cast<int16_t>(loaders);
}

}  // namespace pixo
