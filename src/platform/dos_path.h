/// DOS path helpers shared by every program: the split of a path into its
/// directory, name and extension, and the full-path expansion. Both are
/// double-byte aware: a 0x5C that is the second byte of a Shift-JIS
/// character is part of it, never a separator.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"
#include "platform/text.h"

namespace pixo {

struct PathParts {
  Text<67> dir;  // up to and including the last `\` or drive colon
  Text<8> name;
  Text<4> ext;  // with its dot; empty when the name has no dot
};

/// True when path begins with a drive: a single-byte character, then a
/// colon ("C:", "c:\\PICS"). Whether that character is a letter is for the
/// caller to judge; the colon of "\x81:" is the second byte of a double-byte
/// character and names no drive.
bool StartsWithDrive(std::string_view path);

/// True when path ends in a single-byte `\`: a 0x5C that is the second
/// byte of a double-byte character (表) is no separator.
bool EndsWithSeparator(std::string_view path);

/// Where a directory search looks and what it looks for: the directory up
/// to the last single-byte `\` (or the drive of "X:name"), "." standing for
/// the current one, and the name pattern behind it.
struct SearchParts {
  std::string dir;  // "C:\\PICS\\", "D:.", "."
  std::string_view name;
};
SearchParts SplitSearchPattern(std::string_view pattern);

/// The length of the directory part of path, uncut: the bytes up to and
/// including its last single-byte `\` or drive colon.
size_t DirPartLength(std::string_view path);

/// Splits a path as DOS does: the directory part ends with the last `\`
/// (or the colon of a bare drive), the extension starts at the last dot of
/// the rest. Each part is cut to its bound.
PathParts SplitPath(std::string_view path);

/// The absolute form of path on the current drive and directory: drive
/// letter, `\` separators (a single-byte `/` becomes `\`), "." and ".."
/// resolved, ASCII letters upper-cased, double-byte characters untouched.
/// A trailing `\` stays.
Text255 ExpandPath(Dos& dos, std::string_view path);

}  // namespace pixo
