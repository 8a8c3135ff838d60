/// Opening a file that pixo reads: never a wait, never anything but a
/// regular file, and a symbolic link only where its owner may speak for
/// its target.
#pragma once

#include <sys/stat.h>

#include <string>

namespace pixo {

class DirHandles;

/// Why an open of a file to read was refused, beyond what errno says.
enum class SourceRefusal {
  kNone,
  kNotRegular,   // a FIFO, a device, a socket or a directory under the name
  kForeignLink,  // a link of another owner than its target's, not ours
};

/// Opens path (relative to dir_fd, or AT_FDCWD) for reading. The open does
/// not block: a FIFO or a device put under the name after it was listed is
/// refused by the fstat of the descriptor, never waited for. A symbolic
/// link is followed only when it is the running user's own or has its
/// target's owner: the rule the kernel keeps for links in sticky
/// directories, so that a link planted by one user never lends another
/// user's file to this run. The descriptor, with *st its fstat; or -1,
/// with errno set and *refusal saying why where the entry itself was
/// refused (errno is then EACCES).
int OpenSourceFile(int dir_fd, const char* path, struct stat* st, SourceRefusal* refusal);

/// OpenSourceFile of the file host_path in host_dir, relative to the kept
/// descriptor of host_dir (DirHandles::Borrow): the kernel does not walk
/// the path again for every file. Where host_dir cannot be opened so (a
/// link on its way from the drive's root), by the path.
int OpenSourceIn(DirHandles& handles, const std::string& host_dir, const std::string& host_path,
                 struct stat* st, SourceRefusal* refusal);

/// The words a diagnostic uses for a refusal ("is no regular file").
std::string SourceRefusalText(SourceRefusal refusal);

}  // namespace pixo
