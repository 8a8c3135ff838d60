#include "state/program_path.h"

#include <string>

#include "platform/dos_path.h"
#include "state/diagnostic.h"
#include "state/path_bounds.h"

namespace pixo {

namespace {

// A directory in the expanded form, without a closing `\` unless it is a
// root, so that two spellings of one directory compare equal.
Text255 ComparableDir(Dos& dos, std::string_view dir) {
  Text255 full = ExpandPath(dos, dir);
  if (full.Length() > 3 && full.Last() == '\\') full.Truncate(full.Length() - 1);
  return full;
}

}  // namespace

bool BuildProgramPath(RunState& rs, const Text255& prefix, std::string_view name,
                      PathText* program) {
  if (prefix.Length() + name.size() <= static_cast<size_t>(kPathBound)) {
    *program = prefix + name;
    return true;
  }
  if (!rs.LongProgramPathReported) {
    rs.LongProgramPathReported = true;
    std::string whole = std::string(prefix.View()) + std::string(name);
    Diagnose(rs, "the program path " + DosAndHostPath(rs, whole) + " is longer than " +
                     std::to_string(kPathBound) + " bytes; that directory is not tried");
  }
  return false;
}

bool RefusedSearchDir(RunState& rs, const Text255& prefix) {
  if (!prefix.Empty() || rs.WorkDirState == kWorkDirNoName || rs.TmpBase.Empty()) return false;
  Dos& dos = *rs.dos;
  Text255 current;
  if (dos.GetCurrentDir(0, &current) != kDosOk) return false;
  Text255 here = ComparableDir(dos, current.View());
  if (here == ComparableDir(dos, rs.TmpBase.View())) return true;
  return !rs.WorkDir.Empty() && here == ComparableDir(dos, rs.WorkDir.View());
}

}  // namespace pixo
