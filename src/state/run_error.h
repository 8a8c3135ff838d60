/// Ending the run: the plain end with a status, and RunError for a failed
/// operation that nothing else handles.
#pragma once

#include <string_view>

#include "state/file_outcome.h"
#include "state/run_state.h"

namespace pixo {

/// Runtime error codes of failures that carry no DOS error code of their
/// own; they are also the exit status.
inline constexpr int kRunErrorDiskWrite = 101;    // a write put down fewer bytes than asked
inline constexpr int kRunErrorFileNotOpen = 103;  // a file was used that never opened

/// Ends the process with the given status (0-255).
[[noreturn]] void EndProcess(RunState& rs, int status);

/// Writes "Runtime error <code> at <where>" and ends the process with the
/// code as exit status. `where` names the procedure and the operation that
/// failed, as "Procedure/operation" (for example "CopyOneFile/create"), so
/// that a report points a maintainer at the exact call; the work directory
/// is left as it is.
[[noreturn]] void RunError(RunState& rs, int code, std::string_view where);

/// The same for an operation on the file or directory `subject` (a DOS
/// path): standard error first says which one and why, in words.
[[noreturn]] void RunError(RunState& rs, int code, std::string_view where,
                           std::string_view subject);

/// How a line on standard error about a failed file ends.
inline constexpr char kRunGoesOn[] = "; the file is left as it is and the run goes on";

/// A failed operation on the road of one file: standard error names the
/// file or directory `subject`, says why and that the run goes on;
/// standard output shows "Runtime error <code> at <where>". The file fails
/// with the code as its status; the caller leaves the file as it is.
[[nodiscard]] FileOutcome FailFile(RunState& rs, int code, std::string_view where,
                                   std::string_view subject);

/// The same where the caller has said on standard error what failed.
[[nodiscard]] FileOutcome FailFile(RunState& rs, int code, std::string_view where);

/// Counts the outcome of one file of the sweep (the path it had) into the
/// tally and the status the run ends with.
void NoteOutcome(RunState& rs, const FileOutcome& outcome, const PathText& path);

/// Writes text to standard output; a failed write is a RunError.
void Print(RunState& rs, std::string_view text);
/// Writes text and a line end.
void PrintLine(RunState& rs, std::string_view text);
template <int N>
void Print(RunState& rs, const Text<N>& text) {
  Print(rs, text.View());
}
template <int N>
void PrintLine(RunState& rs, const Text<N>& text) {
  PrintLine(rs, text.View());
}

}  // namespace pixo
