/*
 * Measures paths from the command line in bytes and ends the process with a diagnostic when one
 * exceeds its bound. File arguments are measured as given and again once expanded, and the first
 * becomes CurrentPath. The destination checks read rs.options, so StartUp calls them after
 * ParseOptions, and before it locks or cleans the work directory.
 */
#include "startup/path_fit.h"

#include <string>

#include "filing/copy.h"
#include "platform/dos_path.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

constexpr int kAuthorNameBound = 8;
constexpr std::string_view kLastResortDir = "pixo.etc";

}  // namespace

void RefusePathTooLong(RunState& rs, std::string_view what, std::string_view path, int bound) {
  Diagnose(rs, std::string(what) + " " + DosAndHostPath(rs, path) + " is " +
                   std::to_string(path.size()) + " bytes, more than the " + std::to_string(bound) +
                   " it may have; nothing was done");
  EndProcess(rs, kExitPathTooLong);
}

PathText ExpandFileArgument(RunState& rs, const Text255& given) {
  // An argument the platform had to cut already is longer than any bound.
  if (given.Length() > kPathBound)
    RefusePathTooLong(rs, "the file pattern", given.View(), kPathBound);
  Text255 expanded = ExpandPath(*rs.dos, given.View());
  if (expanded.Length() > kPathBound) {
    RefusePathTooLong(rs, "the expanded file pattern", expanded.View(), kPathBound);
  }
  size_t dir = DirPartLength(expanded.View());
  // A separate test, because a path can pass the whole bound and fail here: a 70-byte directory
  // part plus *.MAG is 75 bytes, under 79 but over 67.
  if (dir > static_cast<size_t>(kDirPartBound)) {
    RefusePathTooLong(rs, "the directory of the file pattern", expanded.View().substr(0, dir),
                      kDirPartBound);
  }
  return PathText(expanded.View());
}

void TakePattern(RunState& rs, const PathText& first) {
  if (!first.Empty()) {
    rs.CurrentPath = first;
    return;
  }
  // No file is named (the usage text follows): nothing to refuse.
  Text255 here = ExpandPath(*rs.dos, "");
  rs.CurrentPath.Clear();
  // A current directory over the bound leaves CurrentPath empty rather than cut.
  if (here.Length() <= kPathBound) rs.CurrentPath = here;
}

void CheckDestinationDrive(RunState& rs) {
  const Text<128>& destination = rs.options.destination;
  if (destination.Empty() || destination.Contains(":")) return;
  Diagnose(rs, "the destination " + std::string(destination.View()) +
                   " has no drive letter; give it as -dD:\\DIR (the run ends with status 2)");
  EndProcess(rs, kExitBadDestination);
}

void CheckTargetsFit(RunState& rs) {
  int below = kAuthorNameBound;
  if (rs.options.etc_dir_name.Length() > below) below = rs.options.etc_dir_name.Length();
  // Both fixed names are 8 bytes, so only a longer etc directory name raises below.
  if (static_cast<int>(kLastResortDir.size()) > below)
    below = static_cast<int>(kLastResortDir.size());
  // With a one-byte separator and an 8-byte directory, a 57-byte destination gives 57 + 1 + 8 + 1
  // + 12 = 79 and passes; 58 bytes is refused.
  int longest =
      rs.options.destination.Length() + DestSeparator(rs).Length() + below + 1 + kLongestName;
  if (longest <= kPathBound) return;
  std::string what = "the destination directory";
  // The etc name is mentioned only when it is what lengthened the total.
  if (rs.options.etc_dir_name.Length() > kAuthorNameBound)
    what += " with the etc directory " + std::string(rs.options.etc_dir_name.View());
  Diagnose(rs, what + " " + DosAndHostPath(rs, rs.options.destination.View()) +
                   " leaves no room for the targets below it: they would be up to " +
                   std::to_string(longest) + " bytes, more than the " + std::to_string(kPathBound) +
                   " a path may have; nothing was done");
  EndProcess(rs, kExitPathTooLong);
}

}  // namespace pixo
