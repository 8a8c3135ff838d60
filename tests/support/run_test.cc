// Running a program from a test: what every test that runs one relies on.
#include "support/run.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include "support/temp_dir.h"

namespace test_support {
namespace {

TEST(RunTest, CapturesOutputErrorStatusAndInput) {
  RunOptions o;
  o.args = {"-c", "cat; echo err >&2; exit 7"};
  o.stdin_bytes = std::string("in\0put", 6);
  RunResult r = RunProgram("/bin/sh", o);
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, std::string("in\0put", 6));
  EXPECT_EQ(r.err, "err\n");
  EXPECT_FALSE(r.timed_out);
}

TEST(RunTest, GivesOnlyTheEnvironmentAsked) {
  TempDir tmp;
  RunOptions o;
  o.args = {"-c", "env; pwd"};
  o.env = {{"ONLY", "this"}};
  o.cwd = tmp.Path();
  RunResult r = RunProgram("/bin/sh", o);
  EXPECT_NE(r.out.find("ONLY=this\n"), std::string::npos);
  EXPECT_EQ(r.out.find("HOME="), std::string::npos);
  EXPECT_NE(r.out.find(tmp.Path() + "\n"), std::string::npos);
}

TEST(RunTest, AnInheritedEnvironmentTakesTheVariablesGivenOverIt) {
  setenv("PIXO_RUN_TEST_KEPT", "kept", 1);
  setenv("PIXO_RUN_TEST_SET", "old", 1);
  RunOptions o;
  o.inherit_env = true;
  o.env = {{"PIXO_RUN_TEST_SET", "new"}};
  RunResult r = RunProgram("/bin/sh", {"-c", "echo $PIXO_RUN_TEST_KEPT $PIXO_RUN_TEST_SET"}, o);
  EXPECT_EQ(r.out, "kept new\n");
  unsetenv("PIXO_RUN_TEST_KEPT");
  unsetenv("PIXO_RUN_TEST_SET");
}

TEST(RunTest, AFileSizeLimitMakesALargerWriteFail) {
  TempDir tmp;
  RunOptions o;
  o.file_size_limit = 100;
  o.cwd = tmp.Path();
  RunResult r = RunProgram("/bin/sh", {"-c", "head -c 1000 /dev/zero > big"}, o);
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(tmp.Read("big").size(), 100u);
}

TEST(RunTest, AProgramThatCannotRunEndsWith127) {
  RunResult r = RunProgram("/nonexistent/program", RunOptions{});
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.err.find("/nonexistent/program"), std::string::npos) << r.err;
}

// A child that outlives its timeout is killed with its whole group (here
// the sleep the shell started), and the test fails saying which run hung.
TEST(RunTest, KillsAChildThatOutlivesItsTimeoutAndFailsTheTest) {
  RunOptions o;
  o.args = {"-c", "sleep 30 & sleep 30"};
  o.timeout_ms = 200;
  RunResult r;
  EXPECT_NONFATAL_FAILURE(r = RunProgram("/bin/sh", o),
                          "/bin/sh -c sleep 30 & sleep 30 did not end");
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);

  o.timeout_fails = false;
  r = RunProgram("/bin/sh", o);
  EXPECT_TRUE(r.timed_out);
}

// A started program runs while the test acts: here it is still running
// until the test signals its group, which ends the child it started too.
TEST(StartProgramTest, RunsUntilItsGroupIsSignalledAndGivesTheStatus) {
  TempDir tmp;
  RunOptions o;
  o.args = {"-c", "sleep 30 & echo $! > child; wait"};
  o.cwd = tmp.Path();
  pid_t pid = StartProgram("/bin/sh", o, -1, -1);
  for (int k = 0; k < 3000 && tmp.Read("child").empty(); ++k) usleep(10000);
  ASSERT_FALSE(tmp.Read("child").empty());
  EXPECT_FALSE(ProgramEnded(pid));
  ASSERT_EQ(kill(-pid, SIGTERM), 0);
  EXPECT_EQ(WaitProgram(pid), 128 + SIGTERM);
  const pid_t child = std::stoi(tmp.Read("child"));
  for (int k = 0; k < 3000 && kill(child, 0) == 0; ++k) usleep(10000);
  EXPECT_NE(kill(child, 0), 0) << "the group's other process lives on";
}

TEST(StartProgramTest, AProgramThatOutlivesTheWaitIsKilledAndFailsTheTest) {
  RunOptions o;
  o.args = {"-c", "sleep 30"};
  pid_t pid = StartProgram("/bin/sh", o, -1, -1);
  int status = 0;
  EXPECT_NONFATAL_FAILURE(status = WaitProgram(pid, 200), "did not end within 200 ms");
  EXPECT_EQ(status, 128 + SIGKILL);
}

// The shell on a terminal, running script with the system's programs.
PtyResult ShellInPty(const std::string& script, const PtyOptions& pty) {
  RunOptions o;
  o.args = {"-c", script};
  o.env = {{"PATH", "/usr/bin:/bin"}};
  return RunInPty("/bin/sh", o, pty);
}

TEST(RunInPtyTest, TellsAChangedModeFromARestoredOne) {
  PtyOptions keys;
  keys.keys = {"x"};
  PtyResult restored = ShellInPty(
      "s=$(stty -g); stty raw -echo; head -c 1 >/dev/null; stty \"$s\"; echo done", keys);
  EXPECT_EQ(restored.status, 0);
  EXPECT_TRUE(restored.mode_restored);
  EXPECT_NE(restored.screen.find("done"), std::string::npos);

  PtyResult left_raw = ShellInPty("stty raw -echo; head -c 1 >/dev/null", keys);
  EXPECT_EQ(left_raw.status, 0);
  EXPECT_FALSE(left_raw.mode_restored);
}

TEST(RunInPtyTest, GivesTheWindowSizeAndWhatWasTypedAhead) {
  PtyOptions pty;
  pty.rows = 30;
  pty.cols = 100;
  pty.typed_ahead = "answer\n";
  PtyResult r = ShellInPty("stty size; read line; echo \"got $line\"", pty);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.screen.find("30 100"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("got answer"), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace test_support
