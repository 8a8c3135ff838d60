/// What the road of one file came to: the value each procedure of that
/// road returns to the one that called it, up to the sweep, which counts it
/// and decides what comes next.
#pragma once

#include <cstdint>

namespace pixo {

/// What the filing of one file showed about its copy in the destination:
/// whether a copy of identical bytes stands there apart from the file, so
/// that the file may be erased.
enum class CopyProof : uint8_t {
  kNotFiled,    // no filing was tried
  kProven,      // a copy of identical bytes, another file, its data on disk
  kNotCopied,   // no copy came about (no free name, no directory)
  kOtherBytes,  // the file there has the same date-time and size, other bytes
  kSameFile,    // the target is the file itself
  kLinked,      // the target is a symbolic link: what it leads to may be anyone's
  kIncomplete,  // the copy was cut short or came out at another size
  kNotOnDisk,   // the copy's data could not be put on the disk
  kReadOnly,    // the file carries attributes a move keeps (0x21 and above)
};

enum class FileResult : uint8_t {
  kCopied,     // a copy was made (and its source kept)
  kMoved,      // a copy was made and its source erased
  kStayed,     // an identical file stands in the destination already
  kNotCopied,  // no copy came about (no free name, no directory, a full disk)
  kLeftOut,    // left out on purpose: -s, -c or a key of the filer
  kSkipped,    // something asked for was not done (an archive without an image)
  kFailed,     // an operation failed; the file is left as it is
};

/// What the road of one file put in the destination, for the tally: one
/// file filed with its companions (-a) counts each of its copies.
struct FileCounts {
  int32_t copied = 0;
  int32_t moved = 0;
  int32_t stayed = 0;
  int32_t not_copied = 0;
  int32_t filtered = 0;   // left out by -s
  bool unpacked = false;  // an archive the archiver unpacked

  FileCounts& operator+=(const FileCounts& other) {
    copied += other.copied;
    moved += other.moved;
    stayed += other.stayed;
    not_copied += other.not_copied;
    filtered += other.filtered;
    unpacked = unpacked || other.unpacked;
    return *this;
  }
};

/// The status the run ends with on a file's account: 0, 1 for something
/// asked for that was not done, or a status of the system (2, 5, an error
/// code). A failure has said why on standard error where it happened.
struct FileOutcome {
  FileResult result = FileResult::kLeftOut;
  int status = 0;
  bool ends_sweep = false;  // the user ended the run here (the filer's q)
  FileCounts counts{};
  // What the filing showed about the copy of the file itself, where the
  // file is erased after it (the filer's move, or delete with -n).
  CopyProof proof = CopyProof::kNotFiled;
};

inline constexpr int kStatusNotDone = 1;  // kExitNotDone

/// The counts of one copy that came to result.
inline FileCounts CountsOf(FileResult result) {
  FileCounts counts{};
  if (result == FileResult::kCopied) counts.copied = 1;
  if (result == FileResult::kMoved) counts.moved = 1;
  if (result == FileResult::kStayed) counts.stayed = 1;
  if (result == FileResult::kNotCopied) counts.not_copied = 1;
  return counts;
}

/// Left out on purpose, or one of the results that tell nothing went
/// wrong; a result of filing counts as one copy.
inline FileOutcome Outcome(FileResult result) {
  const bool not_done = result == FileResult::kNotCopied || result == FileResult::kSkipped;
  return {result, not_done ? kStatusNotDone : 0, false, CountsOf(result)};
}

/// A file whose author is not the one -s asks for.
inline FileOutcome LeftOutByFilter() {
  FileOutcome outcome = Outcome(FileResult::kLeftOut);
  outcome.counts.filtered = 1;
  return outcome;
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

/// What two filings of one file prove together: a proof once had is kept
/// (a copy stands), and a filing that tried nothing changes nothing.
inline CopyProof KeptProof(CopyProof earlier, CopyProof later) {
  return earlier == CopyProof::kProven || later == CopyProof::kNotFiled ? earlier : later;
}

/// The outcome of a file filed in several copies (its companions): the
/// worse of two, by the status they end the run with; what both put in the destination counts.
inline FileOutcome Worse(const FileOutcome& a, const FileOutcome& b) {
  const bool a_worse =
      a.status != 0 && (b.status == 0 || FirstStatus(a.status, b.status) == a.status);
  FileOutcome worse = a_worse ? a : b;
  worse.ends_sweep = a.ends_sweep || b.ends_sweep;
  worse.counts = a.counts;
  worse.counts += b.counts;
  worse.proof = KeptProof(a.proof, b.proof);
  return worse;
}

}  // namespace pixo
