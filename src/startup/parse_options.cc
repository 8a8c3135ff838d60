// The command line: the option fields and the file pattern.
#include <charconv>

#include "platform/dos_path.h"
#include "platform/sjis.h"
#include "startup/file_argument.h"
#include "startup/path_fit.h"
#include "startup/startup.h"
#include "state/diagnostic.h"

namespace pixo {

int16_t ParseIntOrOne(std::string_view text) {
  // The whole text must be one decimal number that fits 16 bits; a plus
  // sign is allowed as well as a minus sign.
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text[0] == '-') return 1;
  }
  int16_t value = 0;
  const char* end = text.data() + text.size();
  auto [stop, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || stop != end) return 1;
  return value;
}

namespace {

// An option with a value: the letter is the second byte, the value follows
// in the same argument.
void ValueOption(RunState& rs, const Text255& s) {
  switch (AsciiLower(static_cast<char>(s.At(2)))) {  // either letter case
    case 'c':
      rs.ContinueNo = ParseIntOrOne(s.Sub(3, 4));
      break;
    case 'd':
      // A longer value would be cut into another directory.
      if (s.Length() - 2 > kPathBound)
        RefusePathTooLong(rs, "the -d destination", s.From(3), kPathBound);
      rs.DestDir = s.Sub(3, kPathBound);
      break;
    case 'e':
      rs.EtcDirName = s.Sub(3, 12);
      break;
    case 's':
      rs.SearchUser = s.Sub(3, 16);
      break;
    default:
      break;  // other letters are ignored without a message
  }
}

// A switch: one byte after the prefix, or none.
void SwitchOption(RunState& rs, const Text255& s) {
  switch (s.At(2)) {
    case 'a':
    case 'A':
      rs.SameCopy = true;
      break;
    case 'f':
    case 'F':
      rs.FilerMode = true;
      break;
    case 'm':
    case 'M':
      rs.MoveMode = true;
      break;
    case 'n':
    case 'N':
      rs.AlwaysNormal = true;
      break;
    case '#':
      rs.DebugMode = true;
      break;
    case '?':
      ShowUsage(rs);  // ends the run
    case 'c':
    case 'C':
    case 'd':
    case 'D':
    case 'e':
    case 'E':
    case 's':
    case 'S':
      // A value option without its value: the value must be in the same
      // argument, so the next word is no value of it.
      Diagnose(rs, std::string(s.View()) +
                       " has nothing attached and is ignored; write its value " +
                       "in the same argument, as " + std::string(s.View()) + "VALUE (-dD:\\PICS)");
      break;
    default:
      break;
  }
}

// An argument with the option prefix `/` that names a host file or
// directory: the user most likely meant a file, which pixo names by DOS path.
void NoteHostPathArgument(RunState& rs, const Text255& s) {
  if (s.At(1) != '/') return;
  std::string dos = rs.dos->DosPathOfHostPath(s.View());
  if (dos.empty()) return;
  Diagnose(rs, std::string(s.View()) + " is read as an option, but it names the host path of " +
                   dos + "; give files by their DOS path (pixopath prints it)");
}

}  // namespace

void ParseOptions(RunState& rs) {
  int file_arguments = 0;
  Text<79> first_file;
  Text255 pattern;
  for (int i = 1; i <= rs.dos->ArgCount(); ++i) {
    Text255 s = rs.dos->Arg(i);
    if (s.Empty()) continue;
    if (s == "--help") ShowHelp(rs);  // both end the run
    if (s == "--version") ShowVersion(rs);
    if (IsFileArgument(s.View())) {
      pattern = s;  // a later file argument replaces an earlier one
      if (++file_arguments == 1) first_file = s;
      continue;
    }
    NoteHostPathArgument(rs, s);
    if (s.Length() >= 3) {
      ValueOption(rs, s);
    } else {
      SwitchOption(rs, s);
    }
  }
  if (file_arguments > 1) {
    Diagnose(rs, std::to_string(file_arguments) + " file arguments (" +
                     std::string(first_file.View()) + " ... " + std::string(pattern.View()) +
                     "): only the last is used; " +
                     "quote a pattern so that the shell does not expand it");
  }
  TakePattern(rs, pattern);
}

}  // namespace pixo
