// The command line: the option fields and the file pattern.
#include <charconv>
#include <utility>

#include "platform/dos_path.h"
#include "platform/sjis.h"
#include "startup/dest_drive.h"
#include "startup/file_argument.h"
#include "startup/long_options.h"
#include "startup/path_fit.h"
#include "startup/startup.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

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

// An argument that is not understood is ignored, as DOS programs did, but
// not in silence.
void NoteIgnored(RunState& rs, const Text255& s, std::string_view why) {
  Diagnose(rs, std::string(s.View()) + " " + std::string(why) +
                   " and is ignored (pixo --help lists the options)");
}

// An etc directory name is one name below the destination: a separator, a
// drive or a name of dots only would put its files somewhere else.
void CheckEtcDirName(RunState& rs, const RunOptions& options) {
  const std::string_view name = options.etc_dir_name.View();
  bool separator = false;
  for (SjisChar c : SjisChars(name)) separator = separator || c.Is('\\') || c.Is(':') || c.Is('/');
  const bool dots_only = name.find_first_not_of('.') == std::string_view::npos;
  if (!separator && !dots_only) return;
  Diagnose(rs, "the etc directory " + std::string(name) +
                   " is no plain directory name (it holds \\, : or / or only dots) and would "
                   "lie outside the destination; nothing was done");
  EndProcess(rs, kExitPathTooLong);
}

// The word that -d takes is a host path (`-d sorted`, `-d ~/pictures`)
// unless it is written as a DOS path, with a `\` or a drive.
bool IsHostWord(const Text255& word) {
  bool separator = false;
  for (SjisChar c : SjisChars(word.View())) separator = separator || c.Is('\\');
  return IsHostPath(word.View()) || (!StartsWithDrive(word.View()) && !separator);
}

// The -d destination: a DOS path as it stands, or a host path reached
// through a drive of its own.
void TakeDestination(RunState& rs, RunOptions& options, const Text255& value, bool host) {
  if (!host) {
    // A longer value would be cut into another directory.
    if (value.Length() > kPathBound)
      RefusePathTooLong(rs, "the -d destination", value.View(), kPathBound);
    options.destination = value.Sub(1, kPathBound);
    return;
  }
  Text255 dos;
  const int code = rs.dos->MountHostPath(value.View(), &dos);
  if (code != kDosOk) {
    Diagnose(rs, "the -d destination " + std::string(value.View()) + " " + HostPathProblem(code) +
                     "; nothing was done");
    EndProcess(rs, kExitPathTooLong);
  }
  if (dos.Length() > kPathBound)
    RefusePathTooLong(rs, "the -d destination", dos.View(), kPathBound);
  options.destination = dos.Sub(1, kPathBound);
}

// An option with a value: the letter is the second byte, the value follows
// in the same argument.
void ValueOption(RunState& rs, RunOptions& options, const Text255& s) {
  switch (AsciiLower(static_cast<char>(s.At(2)))) {  // either letter case
    case 'c':
      options.start_number = ParseIntOrOne(s.Sub(3, 4));
      break;
    case 'd':
      TakeDestination(rs, options, s.From(3), IsHostPath(s.From(3)));
      break;
    case 'e':
      options.etc_dir_name = s.Sub(3, 12);
      CheckEtcDirName(rs, options);
      break;
    case 's':
      options.author_filter = s.Sub(3, 16);
      break;
    default:
      NoteIgnored(rs, s, "is no option of pixo");
      break;
  }
}

// A switch: one byte after the prefix, or none.
void SwitchOption(RunState& rs, RunOptions& options, const Text255& s) {
  switch (s.At(2)) {
    case 'a':
    case 'A':
      options.copy_companions = true;
      break;
    case 'f':
    case 'F':
      options.filer_mode = true;
      break;
    case 'm':
    case 'M':
      options.move = true;
      break;
    case 'n':
    case 'N':
      options.file_by_author = true;
      break;
    case 'q':
    case 'Q':
      options.quiet = true;
      break;
    case 'r':
    case 'R':
      options.recursive = true;
      break;
    case '#':
      options.debug = true;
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
      // A value option without its value (-d alone takes the next word
      // where there is one; see ParseOptions).
      Diagnose(rs, std::string(s.View()) +
                       " has nothing attached and is ignored; write its value " +
                       "in the same argument, as " + std::string(s.View()) + "VALUE (-dD:\\PICS)");
      break;
    default:
      NoteIgnored(rs, s, "is no option of pixo");
      break;
  }
}

// -d with nothing attached takes the next word, when there is one that is
// no option: `-d sorted`, `-d ~/pictures`.
bool TakesNextWord(const Text255& s, const Text255& next) {
  return s.Length() == 2 && AsciiLower(static_cast<char>(s.At(2))) == 'd' && !next.Empty() &&
         next.At(1) != '-';
}

// A file argument: a host path is reached through a drive of its own; the
// DOS path must fit as given and once expanded. One that cannot be reached
// is left out, with a line saying why.
void TakeFileArgument(RunState& rs, RunOptions& options, const Text255& given) {
  options.named_a_file = true;
  Text255 path = given;
  if (IsHostPath(given.View())) {
    const int code = rs.dos->MountHostPath(given.View(), &path);
    if (code != kDosOk) {
      Diagnose(rs, std::string(given.View()) + " " + HostPathProblem(code) + "; it is left out");
      return;
    }
  }
  options.file_arguments.push_back(ExpandFileArgument(rs, path));
}

}  // namespace

std::string HostPathProblem(int code) {
  switch (code) {
    case kDosFileNotFound:
      return "does not exist, and its name is no DOS name that pixo could make there";
    case kDosInvalidDrive:
      return "cannot be reached: every drive letter is taken";
    default:
      return "cannot be reached: its directory does not exist";
  }
}

void ParseOptions(RunState& rs, const Text<128>& start_dir) {
  // Every option starts from its default; the destination from the start
  // directory.
  RunOptions options;
  options.destination = start_dir;
  bool options_ended = false;
  const int count = rs.dos->ArgCount();
  for (int i = 1; i <= count; ++i) {
    Text255 s = rs.dos->Arg(i);
    if (s.Empty()) continue;
    if (options_ended || IsFileArgument(*rs.dos, s.View())) {
      TakeFileArgument(rs, options, s);
      continue;
    }
    if (s.View().substr(0, 2) == "--") {
      // Unknown ones were refused before anything was done.
      if (s == kEndOfOptions) options_ended = true;
      if (s == "--help") ShowHelp(rs);  // both end the run
      if (s == "--version") ShowVersion(rs);
      if (s == "--recursive") options.recursive = true;
      if (s == "--quiet") options.quiet = true;
      continue;
    }
    if (i < count && TakesNextWord(s, rs.dos->Arg(i + 1))) {
      const Text255 word = rs.dos->Arg(++i);
      TakeDestination(rs, options, word, IsHostWord(word));
      continue;
    }
    if (s.Length() >= 3) {
      ValueOption(rs, options, s);
    } else {
      SwitchOption(rs, options, s);
    }
  }
  options.dest_drive = DestDriveNumber(options.destination);
  TakePattern(rs, options.file_arguments.empty() ? PathText() : options.file_arguments.front());
  rs.FixOptions(std::move(options));
}

}  // namespace pixo
