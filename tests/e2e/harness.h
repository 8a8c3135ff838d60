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
/// RunOptions::env, nothing inherited. Execute and ExecuteInPty are the
/// runners of tests/support/run.h on the programs of <build>/bin; the
/// temporary directories, the tree listings and the timeouts are theirs
/// (tests/support/temp_dir.h, tree.h, run.h).
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/run.h"
#include "support/temp_dir.h"
#include "support/tree.h"

namespace pixo::e2e {

using test_support::ListTree;
using test_support::ReadFile;
using test_support::TempDir;
using test_support::TreeState;
using RunOptions = test_support::RunOptions;
using RunResult = test_support::RunResult;
using PtyResult = test_support::PtyResult;

/// The absolute path of a program of <build>/bin (or of the harness's own
/// helper programs); a name with a '/' is taken as a path.
std::string BinPath(std::string_view name);

/// Puts the program of <build>/bin into dir (made as needed) by hard link,
/// by copy when linking fails; returns the new path.
std::string InstallProgram(std::string_view name, const std::string& dir);

/// The machine most tests set up in tmp (drive C: when PIXO_DRIVES maps it
/// so): pixo in C:\PROG with def as its pixo.def beside it, and an empty
/// temporary base C:\TMP. Returns the path of pixo.
std::string InstallPixo(const TempDir& tmp, const std::string& def);

/// Runs program (a name of bin/ or a path) to its end, or until the timeout.
RunResult Execute(std::string_view program, const RunOptions& options);

/// Runs program on a pseudo-terminal (standard input, output and error all
/// on it) and sends each entry of keys in turn. Standard input bytes of
/// options are ignored here.
PtyResult ExecuteInPty(std::string_view program, const RunOptions& options,
                       const std::vector<std::string>& keys);

/// True when user extended attributes can be set in the temporary base.
bool XattrsWork();

/// The size of a file that process pid writes in the host directory dir
/// and that no real name shows yet: one with no name at all (its /proc
/// link reads "dir/#INODE (deleted)") or one under a temporary
/// ".pixo-part-" name. -1 while there is none. *unnamed (when given) is
/// set when such a file has no name.
off_t SizeOfFileBeingWritten(pid_t pid, const std::string& dir, bool* unnamed = nullptr);

/// Starts program with its standard output a pipe that is full already,
/// so that it blocks on the first text it flushes (pixo: its progress
/// text, once a copy's target is created and before the copy is done);
/// standard error is dropped. The pid; *read_end is the pipe's other end.
pid_t StartBlockedOnOutput(std::string_view program, const RunOptions& options, int* read_end);

/// Waits while process pid lives until SizeOfFileBeingWritten sees a file
/// in dir; false when the process ended first. A loaded machine may take
/// long to get there: the wait is bounded only against a hang.
bool WaitForFileBeingWritten(pid_t pid, const std::string& dir, bool* unnamed = nullptr);

/// Sends sig to a run that StartBlockedOnOutput started, drains and
/// closes its pipe and waits for it: its exit status.
int InterruptBlockedRun(pid_t pid, int read_end, int sig);

/// A compact environment for a run: PIXO_DRIVES, the C locale and a TMPDIR
/// of this test process's own (so that runs that name no TMP do not share
/// a private base with other tests), plus the given extras.
std::map<std::string, std::string> BaseEnv(const std::string& drives,
                                           std::map<std::string, std::string> extra = {});

}  // namespace pixo::e2e
