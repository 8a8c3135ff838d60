/// Host error numbers as DOS error codes.
#pragma once

namespace pixo {

/// The DOS code of a failed host call; `writing` picks 29 over 30 for the
/// hardware-level failures (EIO and its kin).
int DosCodeFromErrno(int err, bool writing = false);

}  // namespace pixo
