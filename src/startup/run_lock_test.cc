// The lock of the work directory that start-up takes, on the in-memory DOS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/startup_test_machine.h"
#include "state/work_dir.h"

namespace pixo {
namespace {

const char kWaitLine[] =
    "pixo: another pixo run is using C:\\TEMP\\$pixo$; waiting for it to finish\n";

// The start-up machine with the temporary base C:\TEMP.
class RunLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_.AddDir("C:\\TEMP");
    dos_.SetEnv("TMP", "C:\\TEMP");
  }

  int Start(std::vector<std::string> args = {"*.lzh"}) { return machine_.Start(std::move(args)); }

  StartUpMachine machine_;
  MemoryDos& dos_ = machine_.dos;
  std::unique_ptr<RunState>& rs_ = machine_.rs;
};

TEST_F(RunLockTest, AFreeLockIsTakenWithoutAWord) {
  EXPECT_EQ(Start(), -1);
  EXPECT_TRUE(dos_.HoldsRunLock("C:\\TEMP\\$PIXO$.LCK"));
  EXPECT_EQ(dos_.StdOut(), "");
}

TEST_F(RunLockTest, ASecondRunWaitsBeforeTouchingTheWorkDirectory) {
  // The other run is unpacking into the shared work directory; this run
  // must neither clean it nor read the configuration before the other ends.
  dos_.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "the other run's image");
  bool work_dir_intact_at_release = false;
  size_t err_at_release = 0;
  dos_.HoldRunLock("C:\\TEMP\\$pixo$.lck", [&](MemoryDos& dos) {
    work_dir_intact_at_release = dos.Exists("C:\\TEMP\\$PIXO$\\CAT.MAG");
    err_at_release = dos.StdErr().size();
    // The other run ends normally: it cleans its work directory.
    dos.DeleteFile("C:\\TEMP\\$PIXO$\\CAT.MAG");
    dos.RemoveDir("C:\\TEMP\\$PIXO$");
  });
  EXPECT_EQ(Start(), -1);
  EXPECT_TRUE(work_dir_intact_at_release);
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr(), kWaitLine);
  EXPECT_EQ(err_at_release, sizeof kWaitLine - 1) << "the line is out before the wait";
  EXPECT_TRUE(dos_.HoldsRunLock("C:\\TEMP\\$PIXO$.LCK"));
  EXPECT_FALSE(dos_.Exists("C:\\TEMP\\$PIXO$"));
}

TEST_F(RunLockTest, AWorkDirectoryLeftBehindGoesOnceTheLockIsTaken) {
  // A run that was killed leaves its work directory and no lock holder.
  dos_.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "left over");
  EXPECT_EQ(Start(), -1);
  EXPECT_FALSE(dos_.Exists("C:\\TEMP\\$PIXO$"));
  EXPECT_EQ(dos_.StdOut(), "");
}

TEST_F(RunLockTest, AMissingBaseTakesNoLockAndTheRunGoesOn) {
  // A temporary base that does not exist has no work directory to guard:
  // nothing is made there, and the run goes on.
  dos_.SetEnv("TMP", "C:\\NOWHERE");
  EXPECT_EQ(Start(), -1);
  EXPECT_FALSE(dos_.HoldsRunLock("C:\\NOWHERE\\$PIXO$.LCK"));
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(rs_->LoaderCount, 1);
}

// A lock that cannot be had as a file of this user's own (here a directory
// stands in its place) is never skipped: the run ends with status 5 before
// the work directory is touched.
TEST_F(RunLockTest, ALockThatCannotBeHeldEndsTheRunWithStatus5) {
  dos_.AddDir("C:\\TEMP\\$PIXO$.LCK");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "left over");
  EXPECT_EQ(Start(), 5);
  EXPECT_TRUE(dos_.Exists("C:\\TEMP\\$PIXO$\\CAT.MAG"));
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr().rfind("pixo: the run lock C:\\TEMP\\$pixo$.lck ", 0), 0u)
      << dos_.StdErr();
}

TEST_F(RunLockTest, TheUsageSwitchEndsBeforeAnyLock) {
  dos_.HoldRunLock("C:\\TEMP\\$PIXO$.LCK");
  EXPECT_EQ(Start({"-?"}), 0);
  EXPECT_EQ(dos_.StdErr().find("waiting"), std::string::npos);
}

}  // namespace
}  // namespace pixo
