/// What the road of one file came to: the value each procedure of that
/// road returns to the one that called it, up to the sweep, which counts it
/// and decides what comes next.
#pragma once

#include <cstdint>

namespace pixo {

enum class FileResult : uint8_t {
  kCopied,     // a copy was made (and its source kept)
  kMoved,      // a copy was made and its source erased
  kStayed,     // an identical file stands in the destination already
  kNotCopied,  // no copy came about (no free name, no directory, a full disk)
  kLeftOut,    // left out on purpose: -s, -c or a key of the filer
  kSkipped,    // something asked for was not done (an archive without an image)
  kFailed,     // an operation failed; the file is left as it is
};

/// The status the run ends with on a file's account: 0, 1 for something
/// asked for that was not done, or a status of the system (2, 5, an error
/// code). A failure has said why on standard error where it happened.
struct FileOutcome {
  FileResult result = FileResult::kLeftOut;
  int status = 0;
  bool ends_sweep = false;  // the user ended the run here (the filer's q)
};

inline constexpr int kStatusNotDone = 1;  // kExitNotDone

/// Left out on purpose, or one of the results that tell nothing went wrong.
inline FileOutcome Outcome(FileResult result) {
  const bool not_done = result == FileResult::kNotCopied || result == FileResult::kSkipped;
  return {result, not_done ? kStatusNotDone : 0};
}

inline FileOutcome Failed(int status) {
  return {FileResult::kFailed, status};
}

/// Which status a run keeps of two: the first status of the system met
/// wins over "not done", which wins over success.
inline int FirstStatus(int kept, int met) {
  if (kept > kStatusNotDone) return kept;
  if (met > kStatusNotDone) return met;
  return kept != 0 ? kept : met;
}

/// The outcome of a file filed in several copies (its companions): the
/// worse of two, by the status they end the run with.
inline FileOutcome Worse(const FileOutcome& a, const FileOutcome& b) {
  if (a.ends_sweep || b.ends_sweep) {
    FileOutcome worse = Worse({a.result, a.status}, {b.result, b.status});
    worse.ends_sweep = true;
    return worse;
  }
  if (a.status == 0) return b;
  if (b.status == 0) return a;
  return FirstStatus(a.status, b.status) == a.status ? a : b;
}

}  // namespace pixo
