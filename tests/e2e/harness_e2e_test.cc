// The harness itself: what the other end-to-end tests rely on.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "harness.h"

namespace pixo::e2e {
namespace {

TEST(HarnessTest, RunCapturesOutputErrorStatusAndInput) {
  RunOptions o;
  o.args = {"-c", "cat; echo err >&2; exit 7"};
  o.stdin_bytes = std::string("in\0put", 6);
  RunResult r = Execute("/bin/sh", o);
  EXPECT_EQ(r.status, 7);
  EXPECT_EQ(r.out, std::string("in\0put", 6));
  EXPECT_EQ(r.err, "err\n");
  EXPECT_FALSE(r.timed_out);
}

TEST(HarnessTest, RunGivesOnlyTheEnvironmentAsked) {
  TempDir tmp;
  RunOptions o;
  o.args = {"-c", "env; pwd"};
  o.env = {{"ONLY", "this"}};
  o.cwd = tmp.Path();
  RunResult r = Execute("/bin/sh", o);
  EXPECT_NE(r.out.find("ONLY=this\n"), std::string::npos);
  EXPECT_EQ(r.out.find("HOME="), std::string::npos);
  EXPECT_NE(r.out.find(tmp.Path() + "\n"), std::string::npos);
}

TEST(HarnessTest, RunKillsAChildThatOutlivesItsTimeout) {
  RunOptions o;
  o.args = {"-c", "sleep 30"};
  o.timeout_ms = 200;
  RunResult r = Execute("/bin/sh", o);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(HarnessTest, PtyTellsAChangedModeFromARestoredOne) {
  RunOptions o;
  o.args = {"-c", "s=$(stty -g); stty raw -echo; head -c 1 >/dev/null; stty \"$s\"; echo done"};
  o.env = {{"PATH", "/usr/bin:/bin"}};
  PtyResult restored = ExecuteInPty("/bin/sh", o, {"x"});
  EXPECT_EQ(restored.status, 0);
  EXPECT_TRUE(restored.mode_restored);
  EXPECT_NE(restored.screen.find("done"), std::string::npos);

  o.args = {"-c", "stty raw -echo; head -c 1 >/dev/null"};
  PtyResult left_raw = ExecuteInPty("/bin/sh", o, {"x"});
  EXPECT_EQ(left_raw.status, 0);
  EXPECT_FALSE(left_raw.mode_restored);
}

TEST(HarnessTest, ListTreeShowsTypesModesAndSizes) {
  TempDir tmp;
  tmp.Write("b/file", "abc");
  tmp.MakeDir("a");
  chmod(tmp.Path("b/file").c_str(), 0444);
  EXPECT_EQ(ListTree(tmp.Path()), "d 755 a/\nd 755 b/\nf 444 3 b/file\n");
}

}  // namespace
}  // namespace pixo::e2e
