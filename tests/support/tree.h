/// What lies below a host directory, as texts and maps a test compares.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

/// The tree under dir, one line per entry in name order, paths relative to
/// dir: "d 755 sub/" for a directory, "f 644 12 sub/name" for a file (mode
/// in octal, size in bytes), "l target name" for a symbolic link.
std::string ListTree(const std::string& dir);

/// Whether TreeState shows a directory's own size and times. They move
/// when entries come and go in it, as the run lock does beside the work
/// directory, so a test that lets such entries pass leaves them out.
enum class DirectoryStamps { kShown, kLeftOut };

/// Everything a run could change below dir, one line per entry in name
/// order: its relative path, type, mode, size, modification time in
/// nanoseconds, user.DOSATTRIB, a hash of a file's bytes and a link's
/// target. Entries whose relative path is in `skip`, and everything below
/// them, are left out. Two equal texts: nothing below dir was created,
/// written, deleted, renamed, or had its mode, time or attribute record
/// changed.
std::string TreeState(const std::string& dir, const std::vector<std::string>& skip = {},
                      DirectoryStamps directories = DirectoryStamps::kShown);

/// Every regular file below dir, keyed by its file name alone (a later
/// duplicate in name order overwrites an earlier one); symbolic links are
/// not followed.
std::map<std::string, std::string> FlatFiles(const std::string& dir);

/// Every entry below dir (files, directories, links), relative paths.
std::vector<std::string> AllEntries(const std::string& dir);

}  // namespace test_support
