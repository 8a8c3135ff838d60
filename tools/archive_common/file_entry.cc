#include "file_entry.h"

#include <cstdio>

#include "report.h"

namespace archive_common {

bool TestOrExtractFile(const char* program, const Command& command, const std::string& shown,
                       const EntryName& name, const Destination& dest, std::optional<int64_t> mtime,
                       const DecodeInto& decode) {
  std::string error;
  if (command.action == Action::kTest) {
    if (!decode(nullptr, &error)) {
      Report(program, shown, error);
      return false;
    }
    if (!command.quiet) std::printf("%s - OK\n", Escaped(shown).c_str());
    return true;
  }
  if (name.stored_path_leaves) {
    Report(program, shown,
           "stored path leads out of the destination; extracted as " + name.host_name);
  }
  EntryFile file(dest);
  if (!file.Create(&error) || !decode(&file, &error) ||
      !file.Commit(name.host_name, mtime, &error)) {
    Report(program, shown, error);
    return false;
  }
  if (!command.quiet) std::printf("%s - extracted\n", Escaped(name.host_name).c_str());
  return true;
}

}  // namespace archive_common
