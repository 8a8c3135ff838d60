#include "platform/host_target.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace pixo {
namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PlacePendingTargetTest, ACarriedNameThatCannotBeHadLeavesTheDosName) {
  struct Case {
    const char* what;
    std::string carried;
    bool taken;  // a file of the carried name appears while the copy is written
    std::string placed;
  };
  const Case cases[] = {
      {"carried", "a very long name.mag", false, "a very long name.mag"},
      {"taken meanwhile", "a very long name.mag", true, "AVER~GMW.MAG"},
      {"too long for the file system", std::string(300, 'x') + ".mag", false, "AVER~GMW.MAG"},
      {"nothing carried", "", false, "AVER~GMW.MAG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char pattern[] = "/tmp/host_target_test.XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    PendingTarget target;
    target.dir = dir;
    target.final_leaf = "AVER~GMW.MAG";
    target.carried_leaf = c.carried;
    int fd = OpenPendingTarget(&target, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    if (c.taken) std::ofstream(dir + "/" + c.carried) << "other";
    std::string leaf;
    EXPECT_EQ(PlacePendingTarget(target, &leaf), 0);
    EXPECT_EQ(leaf, c.placed);
    EXPECT_EQ(Read(dir + "/" + c.placed), "new");
    if (c.taken) {
      EXPECT_EQ(Read(dir + "/" + c.carried), "other");
    }
    EXPECT_FALSE(std::filesystem::exists(target.TempPath()));
    std::filesystem::remove_all(dir);
  }
}

TEST(PlacePendingTargetTest, NeitherNameOverAnEntry) {
  char pattern[] = "/tmp/host_target_test.XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string dir = pattern;
  PendingTarget target;
  target.dir = dir;
  target.final_leaf = "CAT.MAG";
  target.carried_leaf = "cat.mag";
  int fd = OpenPendingTarget(&target, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(dir + "/cat.mag") << "one";
  std::ofstream(dir + "/CAT.MAG") << "two";
  std::string leaf;
  EXPECT_EQ(PlacePendingTarget(target, &leaf), EEXIST);
  EXPECT_EQ(Read(dir + "/cat.mag"), "one");
  EXPECT_EQ(Read(dir + "/CAT.MAG"), "two");
  EXPECT_FALSE(std::filesystem::exists(target.TempPath()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace pixo
