/*
 * Runs the placing of a finished temporary file against a real directory. Pending opens a target
 * in a fresh temporary directory, writes three bytes and closes it; each test may then put rival
 * files beside it before placing. The checks compare the returned errno, the reported name and the
 * contents on disk, and that the temporary name is gone whether placing succeeded or failed.
 */
#include "platform/host_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace pixo {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A copy being written in the directory tmp, under its DOS name and the
// name it carries.
PendingTarget Pending(const test_support::TempDir& tmp, const std::string& final_leaf,
                      const std::string& carried_leaf) {
  PendingTarget target;
  target.dir = tmp.Path();
  target.final_leaf = final_leaf;
  target.carried_leaf = carried_leaf;
  int fd = OpenPendingTarget(&target, 0600);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, "new", 3), 3);
  close(fd);
  return target;
}

TEST(PlacePendingTargetTest, ACarriedNameThatCannotBeHadLeavesTheDosName) {
  struct Case {
    const char* what;
    std::string carried;
    bool taken;  // a file of the carried name appears while the copy is written
    std::string placed;
  };
  // The long name has 304 bytes, more than the 255 that common Linux file systems allow, so the
  // first rename fails and the DOS name is tried.
  const Case cases[] = {
      {"carried", "a very long name.mag", false, "a very long name.mag"},
      {"taken meanwhile", "a very long name.mag", true, "AVER~GMW.MAG"},
      {"too long for the file system", std::string(300, 'x') + ".mag", false, "AVER~GMW.MAG"},
      {"nothing carried", "", false, "AVER~GMW.MAG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::TempDir tmp;
    const PendingTarget target = Pending(tmp, "AVER~GMW.MAG", c.carried);
    const std::string& dir = target.dir;
    if (c.taken) std::ofstream(dir + "/" + c.carried) << "other";
    std::string leaf;
    EXPECT_EQ(PlacePendingTarget(target, &leaf), 0);
    EXPECT_EQ(leaf, c.placed);
    EXPECT_EQ(Read(dir + "/" + c.placed), "new");
    if (c.taken) {
      EXPECT_EQ(Read(dir + "/" + c.carried), "other");
    }
    EXPECT_FALSE(std::filesystem::exists(target.TempPath()));
  }
}

// The carried name fails with EEXIST, then the DOS name does too, and that second error is
// returned. The two rivals differ only in case, so the test needs a case-sensitive file system.
TEST(PlacePendingTargetTest, NeitherNameOverAnEntry) {
  const test_support::TempDir tmp;
  const PendingTarget target = Pending(tmp, "CAT.MAG", "cat.mag");
  const std::string& dir = target.dir;
  std::ofstream(dir + "/cat.mag") << "one";
  std::ofstream(dir + "/CAT.MAG") << "two";
  std::string leaf;
  EXPECT_EQ(PlacePendingTarget(target, &leaf), EEXIST);
  EXPECT_EQ(Read(dir + "/cat.mag"), "one");
  EXPECT_EQ(Read(dir + "/CAT.MAG"), "two");
  EXPECT_FALSE(std::filesystem::exists(target.TempPath()));
}

}  // namespace
}  // namespace pixo
