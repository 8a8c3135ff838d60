/*
 * Routes CopyRange through one process-wide pointer, so a replacement stays in force for later
 * calls until nullptr restores the kernel's.
 */
#include "platform/host_copy_range.h"

#include <unistd.h>

#include <cerrno>

namespace pixo {

namespace {

ssize_t KernelCopyRange(int in, off_t* in_at, int out, size_t count) {
  return copy_file_range(in, in_at, out, nullptr, count, 0);
}

CopyRangeCall copy_range_call = KernelCopyRange;

}  // namespace

ssize_t CopyRange(int in, off_t* in_at, int out, size_t count) {
  return copy_range_call(in, in_at, out, count);
}

void ReplaceCopyRangeForTest(CopyRangeCall call) {
  copy_range_call = call ? call : KernelCopyRange;
}

bool CopyRangeRefusedFor(int err) {
  // Other errors, EIO for one, give false: they may concern a single copy, not the pair of files.
  return err == EXDEV || err == EINVAL || err == ENOSYS || err == EOPNOTSUPP;
}

}  // namespace pixo
