/// Erasing a file only while it is the file pixo read, and telling two
/// directories apart across mounts of the same files.
#pragma once

#include <sys/stat.h>

#include <string>

#include "platform/dos.h"

namespace pixo {

/// Erases leaf in the directory dir_fd when the entry under the name is the
/// file expected describes, unchanged (DosFileIdentity::SameStateAs): 0;
/// kDosChangedSinceRead when another file or a changed one stands there,
/// which stays; kDosAccessDenied for a read-only file; otherwise the DOS
/// code of the failure. *erased is the stat of what was erased.
///
/// The entry is first renamed to a name of this run's own, so that the
/// file compared is the file erased: a file put under the name in between
/// is never the one that goes. Where the file system has no such rename,
/// the erase follows the comparison at once.
int EraseIfSame(int dir_fd, const std::string& leaf, const DosFileIdentity& expected,
                struct stat* erased);

/// Whether the directories at the two host paths are one directory seen
/// through two mounts: a marker made in the first is looked for in the
/// second. True also where the marker cannot be made (nothing is proven).
bool SameDirectorySeen(const std::string& first, const std::string& second);

}  // namespace pixo
