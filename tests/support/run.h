/// Running a program from a test: with its arguments, environment, working
/// directory and standard input as asked, its output and exit status
/// captured, and a timeout after which the child's whole process group is
/// killed and the test fails, saying which program hung.
///
/// Run gives the child pipes and no controlling terminal (a session of its
/// own, so /dev/tty does not open). RunInPty gives it a fresh
/// pseudo-terminal as its controlling terminal, for programs whose console
/// matters: it sends keys, captures every byte the terminal received (echo
/// included) and compares the terminal's mode after the run with the mode
/// before.
///
/// Timeouts are there against a hang, not to measure: they are generous,
/// since the machine running the tests may be loaded.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct RunOptions {
  std::vector<std::string> args;
  /// The child's environment: exactly these variables, or, with
  /// inherit_env, the test's own environment with these set over it.
  std::map<std::string, std::string> env;
  bool inherit_env = false;
  std::string cwd;                         // empty: the test's own
  std::optional<std::string> stdin_bytes;  // nullopt: standard input is /dev/null
  long file_size_limit = -1;               // bytes (RLIMIT_FSIZE), to simulate a full disk
  int timeout_ms = 60000;
  /// A run killed at its timeout fails the test; a test of the timeout
  /// itself turns this off.
  bool timeout_fails = true;
};

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  int signal = 0;   // the signal that ended the child, 0 when it exited
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

/// Runs program (a path) to its end, or until the timeout.
RunResult RunProgram(const std::string& program, const RunOptions& options);
/// The same with args in place of options.args.
RunResult RunProgram(const std::string& program, std::vector<std::string> args,
                     RunOptions options = {});

/// Starts program in the background, for a test that acts on it while it
/// runs (kills it, watches what it writes): standard input is /dev/null,
/// standard output and error go to out_fd and err_fd (the test's own when
/// negative). It leads a session and a process group of its own, so
/// kill(-pid, ...) reaches what it started in its group.
pid_t StartProgram(const std::string& program, const RunOptions& options, int out_fd, int err_fd);

/// Whether a started program has ended; it is left to WaitProgram.
bool ProgramEnded(pid_t pid);

/// Waits for a started program: its exit status, 128 + signal when killed.
/// One still running after timeout_ms is killed with its group and fails
/// the test.
int WaitProgram(pid_t pid, int timeout_ms = 60000);

struct PtyOptions {
  /// Sent in turn; each waits until the program has switched the terminal
  /// out of canonical mode (up to three seconds), and the next until the
  /// program has read it and restored the mode (up to 300 ms once read),
  /// so keys arrive when a raw read waits for them.
  std::vector<std::string> keys;
  /// Written to the terminal at once, before the program asks: an answer
  /// that must be there within a short wait of the program, however slow
  /// the machine is.
  std::string typed_ahead;
  unsigned short rows = 24;
  unsigned short cols = 80;
  unsigned short x_pixels = 0;  // the window size in pixels, 0 when unknown
  unsigned short y_pixels = 0;
};

struct PtyResult {
  int status = -1;
  int signal = 0;
  bool timed_out = false;
  std::string screen;          // every byte the terminal received
  bool mode_restored = false;  // the terminal mode after the run equals the one before
};

/// Runs program on a pseudo-terminal (standard input, output and error all
/// on it). options.stdin_bytes and options.file_size_limit are not used.
PtyResult RunInPty(const std::string& program, const RunOptions& options,
                   const PtyOptions& pty = {});

}  // namespace test_support
