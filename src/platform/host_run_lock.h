/// The run lock on the host: flock(2) on a lock file. The lock belongs to
/// the open file, which stays open (and out of children, close-on-exec)
/// until the process ends, so the kernel drops it when the process exits or
/// is killed. A run that ends normally removes the lock file, so that the
/// temporary base is left as it was found.
#pragma once

#include <string>

namespace pixo {

/// Opens (making it when missing) the host file and takes an exclusive
/// lock on it. 0 when taken; kDosLockViolation when another process holds
/// it and wait is false; another DOS code when the file cannot be opened or
/// locked. A lock already taken on the same path by this process counts as
/// taken.
int LockHostFile(const std::string& host_path, bool wait);

/// Removes the lock files this process holds and lets go of their locks.
void ReleaseHostLocks();

}  // namespace pixo
