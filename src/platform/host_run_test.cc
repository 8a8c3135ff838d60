#include "platform/host_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace pixo {
namespace {

class TailToArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pixo-tail-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    std::filesystem::create_directories(dir_ + "/a/new");
    std::filesystem::create_directories(dir_ + "/c/temp/$pixo$");
    fs_.drives.Parse(("A=" + dir_ + "/a;C=" + dir_ + "/c").c_str());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string dir_;
  HostFs fs_;
};

TEST_F(TailToArgsTest, DrivePathsBecomeHostPaths) {
  std::vector<std::string> args =
      TailToArgs(fs_, "e -n2 A:\\NEW\\CAT.LZH C:\\TEMP\\$pixo$\\", false);
  EXPECT_EQ(args, (std::vector<std::string>{"e", "-n2", dir_ + "/a/new/CAT.LZH",
                                            dir_ + "/c/temp/$pixo$/"}));
}

TEST_F(TailToArgsTest, RedirectionStaysAsItStands) {
  std::vector<std::string> args =
      TailToArgs(fs_, "e  C:\\TEMP\\$PIXO$\\ A:\\NEW\\CAT.ZIP>null", false);
  EXPECT_EQ(args, (std::vector<std::string>{"e", dir_ + "/c/temp/$pixo$/",
                                            dir_ + "/a/new/CAT.ZIP>null"}));
}

TEST_F(TailToArgsTest, OtherWordsAreConvertedToTheLocale) {
  // Q: is no mapped drive; the second word is Shift-JIS for "cat".
  EXPECT_EQ(TailToArgs(fs_, "Q:\\X \x94\x4c a:", true),
            (std::vector<std::string>{"Q:\\X", "\xe7\x8c\xab", dir_ + "/a"}));
  EXPECT_EQ(TailToArgs(fs_, "   ", true), std::vector<std::string>{});
}

}  // namespace
}  // namespace pixo
