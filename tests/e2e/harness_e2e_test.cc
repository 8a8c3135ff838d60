// The harness itself: what the other end-to-end tests rely on (the runner
// and the temporary directories have their tests in tests/support).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "harness.h"

namespace pixo::e2e {
namespace {

TEST(HarnessTest, ListTreeShowsTypesModesAndSizes) {
  TempDir tmp;
  tmp.Write("b/file", "abc");
  tmp.MakeDir("a");
  chmod(tmp.Path("b/file").c_str(), 0444);
  EXPECT_EQ(ListTree(tmp.Path()), "d 755 a/\nd 755 b/\nf 444 3 b/file\n");
}

TEST(HarnessTest, RunsNameATemporaryFolderOfTheirOwn) {
  TempDir tmp;
  RunOptions o;
  o.args = {"-c", "echo \"$TMPDIR\""};
  o.env = BaseEnv("C=" + tmp.Path());
  RunResult r = Execute("/bin/sh", o);
  EXPECT_EQ(r.out, test_support::ProcessTempDir() + "\n");
}

}  // namespace
}  // namespace pixo::e2e
