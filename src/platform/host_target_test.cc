/*
 * Checks how PlacePendingTarget gives a finished copy its real name: the carried name if it can be
 * had, the DOS name otherwise, and EEXIST when both are taken. Pending prepares a three-byte copy
 * in a fresh temporary directory, either as an unnamed file that stays open or as a closed file
 * under a temporary name, and both tests run through both forms. They then read the directory
 * back, to see that existing entries kept their bytes and that no temporary name stayed behind.
 */
#include "platform/host_target.h"

#include <fcntl.h>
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
// name it carries: a file with no name, open as *fd, or one under a
// temporary name (*fd -1, closed).
PendingTarget Pending(const test_support::TempDir& tmp, const std::string& final_leaf,
                      const std::string& carried_leaf, bool unnamed, int* fd) {
  PendingTarget target;
  target.dir = tmp.Path();
  target.final_leaf = final_leaf;
  target.carried_leaf = carried_leaf;
  if (unnamed) target.dir_fd = open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  *fd = unnamed ? OpenUnnamedTarget(&target, 0600) : OpenPendingTarget(&target, 0600);
  EXPECT_GE(*fd, 0);
  EXPECT_EQ(write(*fd, "new", 3), 3);
  // If the other form came back, the case would run but prove nothing about the form it is
  // labelled with.
  EXPECT_EQ(target.unnamed, unnamed);
  if (!unnamed) {
    close(*fd);
    *fd = -1;
  }
  return target;
}

// Nothing of the file but its real name is left in dir.
void ExpectNoTemporaryName(const std::string& dir) {
  for (const auto& e : std::filesystem::directory_iterator(dir)) {
    EXPECT_FALSE(IsPendingTargetName(e.path().filename().string())) << e.path();
  }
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
  for (const bool unnamed : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (unnamed ? ", no name" : ", a temporary name"));
      const test_support::TempDir tmp;
      int fd = -1;
      PendingTarget target = Pending(tmp, "AVER~GMW.MAG", c.carried, unnamed, &fd);
      const std::string& dir = target.dir;
      // Made after the copy was opened, so the name is free at the start and taken at the placing.
      // The unnamed stream closes at the end of the statement, which puts "other" on disk before
      // PlacePendingTarget runs.
      if (c.taken) std::ofstream(dir + "/" + c.carried) << "other";
      std::string leaf;
      EXPECT_EQ(PlacePendingTarget(target, fd, &leaf), 0);
      EXPECT_EQ(leaf, c.placed);
      EXPECT_EQ(Read(dir + "/" + c.placed), "new");
      if (c.taken) {
        EXPECT_EQ(Read(dir + "/" + c.carried), "other");
      }
      ExpectNoTemporaryName(dir);
      if (fd >= 0) close(fd);
      target.CloseDir();
    }
  }
}

TEST(PlacePendingTargetTest, NeitherNameOverAnEntry) {
  for (const bool unnamed : {true, false}) {
    SCOPED_TRACE(unnamed ? "no name" : "a temporary name");
    const test_support::TempDir tmp;
    int fd = -1;
    PendingTarget target = Pending(tmp, "CAT.MAG", "cat.mag", unnamed, &fd);
    const std::string& dir = target.dir;
    // The two names differ in case alone, so this needs a file system that tells case apart;
    // elsewhere the second stream would overwrite the first.
    std::ofstream(dir + "/cat.mag") << "one";
    std::ofstream(dir + "/CAT.MAG") << "two";
    std::string leaf;
    EXPECT_EQ(PlacePendingTarget(target, fd, &leaf), EEXIST);
    EXPECT_EQ(Read(dir + "/cat.mag"), "one");
    EXPECT_EQ(Read(dir + "/CAT.MAG"), "two");
    ExpectNoTemporaryName(dir);
    // Exactly the two earlier entries: a refused copy must not turn up under a third name either.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                            std::filesystem::directory_iterator()),
              2);
    if (fd >= 0) close(fd);
    target.CloseDir();
  }
}

}  // namespace
}  // namespace pixo
