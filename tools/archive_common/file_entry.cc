#include "file_entry.h"

#include <cstdio>

#include "report.h"

namespace archive_common {

bool TestOrExtractFile(const char* program, const Command& command, const std::string& shown,
                       const EntryName& name, Destination& dest, uint64_t declared_size,
                       std::optional<int64_t> mtime, const DecodeInto& decode) {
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
  if (!dest.Admits(declared_size, &error)) {
    Report(program, shown, error);
    return false;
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

int EndStoppedExtraction(const char* program, const std::string& archive, Destination& dest) {
  dest.RemoveCommitted();
  Report(program, archive,
         "stopped before it filled the disk; the files extracted from it are removed");
  return kStatusStopped;
}

}  // namespace archive_common
