/// The end-to-end test harness: runs the real programs of <build>/bin on
/// temporary host directories and captures what they did.
///
/// A test typically makes a TempDir, writes its files, installs pixo into a
/// program directory of its own (so that a pixo.def can lie beside it), runs
/// it and looks at the output, the exit status and the tree afterwards:
///
///   pixo::e2e::TempDir tmp;
///   tmp.Write("pics/cat.mag", bytes);
///   std::string prog = pixo::e2e::InstallProgram("pixo", tmp.Path("prog"));
///   tmp.Write("prog/pixo.def", def_text);
///   pixo::e2e::RunOptions o;
///   o.args = {"-d", "C:\\SORTED"};
///   o.env = {{"PIXO_DRIVES", "C=" + tmp.Path()}};
///   o.cwd = tmp.Path("pics");
///   pixo::e2e::RunResult r = pixo::e2e::Execute(prog, o);
///   EXPECT_EQ(r.status, 0);
///   EXPECT_EQ(pixo::e2e::ListTree(tmp.Path("sorted")), "...");
///
/// Programs run with a clean environment: only the variables of
/// RunOptions::env, nothing inherited; Execute runs them in a session of
/// their own, without a controlling terminal. Every run has a timeout after which
/// the child's whole process group is killed (RunResult::timed_out).
///
/// ExecuteInPty runs a program on a fresh pseudo-terminal that is the child's
/// controlling terminal (so /dev/tty opens), sends keys and captures every
/// byte the terminal received (echo included). Before each key it waits
/// until the program has switched the terminal out of canonical mode (up to
/// three seconds), and after it until the program has read the key and
/// restored the mode (up to 300 ms once read), so keys arrive when a raw
/// read waits for them. It compares the terminal's mode after the run with
/// the mode before.
///
/// The temporary base is $PIXO_E2E_TMP when set, otherwise /tmp, where user
/// extended attributes work on the CI machines (see XattrsWork()).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pixo::e2e {

/// A temporary host directory, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The absolute host path of the directory, or of rel inside it.
  std::string Path(std::string_view rel = {}) const;
  /// Writes raw bytes to rel (parent directories made as needed); returns
  /// the absolute path.
  std::string Write(std::string_view rel, std::string_view bytes) const;
  /// Makes the directory rel with its parents; returns the absolute path.
  std::string MakeDir(std::string_view rel) const;
  /// The bytes of rel; empty when it cannot be read.
  std::string Read(std::string_view rel) const;
  bool Exists(std::string_view rel) const;

 private:
  std::string root_;
};

/// Reads a whole host file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// The absolute path of a program of <build>/bin (or of the harness's own
/// helper programs); a name with a '/' is taken as a path.
std::string BinPath(std::string_view name);

/// Puts the program of <build>/bin into dir (made as needed) by hard link,
/// by copy when linking fails; returns the new path.
std::string InstallProgram(std::string_view name, const std::string& dir);

struct RunOptions {
  std::vector<std::string> args;
  std::map<std::string, std::string> env;  // the whole environment of the child
  std::string cwd;                         // empty: the harness's own
  std::optional<std::string> stdin_bytes;  // nullopt: standard input is /dev/null
  int timeout_ms = 20000;
};

struct RunResult {
  int status = -1;  // exit status; 128 + signal when killed by a signal
  int signal = 0;   // the signal that ended the child, 0 when it exited
  bool timed_out = false;
  std::string out;  // standard output
  std::string err;  // standard error
};

/// Runs program (a name of bin/ or a path) to its end, or until the timeout.
RunResult Execute(std::string_view program, const RunOptions& options);

struct PtyResult {
  int status = -1;
  int signal = 0;
  bool timed_out = false;
  std::string screen;          // every byte the terminal received
  bool mode_restored = false;  // the terminal mode after the run equals the one before
};

/// Runs program on a pseudo-terminal (standard input, output and error all
/// on it) and sends each entry of keys in turn. Standard input bytes of
/// options are ignored here.
PtyResult ExecuteInPty(std::string_view program, const RunOptions& options,
                       const std::vector<std::string>& keys);

/// The tree under dir, one line per entry in name order, paths relative to
/// dir: "d 755 sub/" for a directory, "f 644 12 sub/name" for a file (mode
/// in octal, size in bytes), "l target name" for a symbolic link.
std::string ListTree(const std::string& dir);

/// Everything a run could change below dir, one line per entry in name
/// order: its relative path, type, mode, size, modification time in
/// nanoseconds, user.DOSATTRIB and a hash of a file's bytes. Entries whose
/// relative path is in `skip`, and everything below them, are left out.
/// Two equal texts: nothing below dir was created, written, deleted,
/// renamed, or had its mode, time or attribute record changed.
std::string TreeState(const std::string& dir, const std::vector<std::string>& skip = {});

/// True when user extended attributes can be set in the temporary base.
bool XattrsWork();

/// A compact environment for a run: PIXO_DRIVES and the C locale, plus the
/// given extras.
std::map<std::string, std::string> BaseEnv(const std::string& drives,
                                           std::map<std::string, std::string> extra = {});

}  // namespace pixo::e2e
