// Reading pixo.def: viewers, tool settings and author groups.
#include "config/read_config.h"

#include "config/def_encoding.h"
#include "config/def_path.h"
#include "config/def_reader.h"
#include "config/group_line.h"
#include "config/key_line.h"
#include "config/loader_line.h"
#include "platform/encoding.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// A UTF-8 line may take up to four bytes for each Shift-JIS byte it
// becomes, and the Shift-JIS form keeps 255 bytes.
constexpr size_t kUtf8LineBytes = 4 * kMaxText;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Reads the next line; a file in UTF-8 is converted to Shift-JIS line by
// line. A line with a character that has no Shift-JIS form is said and read
// as a comment, so that it adds nothing.
void ReadLineOrStop(RunState& rs, DefReader& reader, Text255* line, const Text255& path,
                    bool utf8) {
  if (!utf8) {
    int code = ReadDefLine(reader, line);
    if (code != kDosOk) RunError(rs, code, "ReadConfig/read", path.View());
    return;
  }
  char bytes[kUtf8LineBytes];
  size_t length = 0;
  int code = ReadDefLineBytes(reader, bytes, sizeof bytes, &length);
  if (code != kDosOk) RunError(rs, code, "ReadConfig/read", path.View());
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

[[noreturn]] void ReportMissing(RunState& rs) {
  // "pixo.def is not there."
  PrintLine(rs,
            "pixo.def"
            "\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1"
            ".");
  // "Whoever still has it under the name $pixo.def, please rename it."
  PrintLine(rs,
            "$pixo.def"
            "\x82\xcc\x82\xdc\x82\xdc\x82\xcc\x90\x6c\x82\xcd"
            "rename"
            "\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2"
            ".");
  EndProcess(rs, kExitOk);
}

}  // namespace

void ReadConfig(RunState& rs) {
  Text255 path = DefPathInUse(rs);

  // Only a plain file with the archive bit alone counts: read-only, hidden,
  // a directory or a cleared archive bit all read as missing.
  uint16_t attr = 0;
  rs.DosErrorCode = rs.dos->GetAttr(path.View(), &attr);
  rs.AttrWord = attr;
  if (attr != kAttrArchive) ReportMissing(rs);

  bool utf8 = false;
  int code = DecideDefEncoding(rs, path.View(), &utf8);
  if (code != kDosOk) RunError(rs, code, "ReadConfig/read", path.View());

  DefReader reader;
  code = OpenDefReader(reader, *rs.dos, path.View());
  if (code != kDosOk) RunError(rs, code, "ReadConfig/open", path.View());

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
    if (code != kDosOk) RunError(rs, code, "ReadConfig/eof", path.View());
    if (at_end) break;
  }
  code = CloseDefReader(reader);
  if (code != kDosOk) RunError(rs, code, "ReadConfig/close", path.View());

  rs.AliasCount = static_cast<int16_t>(aliases);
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

  if (loaders == 0) {
    // "No loader is defined in pixo.def."
    PrintLine(rs,
              "pixo.def"
              "\x82\xc5\x83\x8d\x81\x5b\x83\x5f\x82\xaa\x92\xe8\x8b\x60\x82\xb3\x82\xea"
              "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1"
              ".");
    EndProcess(rs, kExitOk);
  }
  rs.LoaderCount = static_cast<int16_t>(loaders);
}

}  // namespace pixo
