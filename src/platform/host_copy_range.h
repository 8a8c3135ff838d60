/// The kernel's copy of a file's bytes (copy_file_range), behind one
/// function that tests can replace to give a copy the answers of other
/// file systems: a refusal, a short count, a failure.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace pixo {

/// copy_file_range(in, in_at, out, nullptr, count, 0): from in at *in_at
/// (at its position, which moves on, where in_at is nullptr) to out at its
/// position. The bytes copied, or -1 with errno set.
using CopyRangeCall = ssize_t (*)(int in, off_t* in_at, int out, size_t count);
ssize_t CopyRange(int in, off_t* in_at, int out, size_t count);

/// Puts call in the kernel's place; nullptr puts the kernel's back.
void ReplaceCopyRangeForTest(CopyRangeCall call);

/// Whether errno, after a failed CopyRange, says the kernel cannot copy
/// between these two files at all (another file system, no such call, a
/// file system that does not take it): asking again would fail again.
bool CopyRangeRefusedFor(int err);

}  // namespace pixo
