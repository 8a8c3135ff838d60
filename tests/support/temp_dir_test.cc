#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

namespace test_support {
namespace {

TEST(TempDirTest, WritesBelowItselfAndGoesWithEverythingInIt) {
  std::string root;
  {
    TempDir tmp;
    root = tmp.Path();
    EXPECT_EQ(root.rfind(TempBase() + "/", 0), 0u) << root;
    EXPECT_EQ(tmp.Write("a/b/file", std::string("x\0y", 3)), root + "/a/b/file");
    EXPECT_EQ(tmp.Read("a/b/file"), std::string("x\0y", 3));
    EXPECT_TRUE(tmp.Exists("a/b"));
    EXPECT_FALSE(tmp.Exists("a/c"));
    // A directory the test left read-only does not keep its entries.
    ASSERT_EQ(chmod(tmp.Path("a/b").c_str(), 0555), 0);
  }
  EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(TempDirTest, AWriteThatFailsThrows) {
  TempDir tmp;
  tmp.MakeDir("dir");
  EXPECT_THROW(tmp.Write("dir", "bytes"), std::runtime_error);
}

TEST(TempDirTest, TheProcessDirectoryIsOneAndStays) {
  EXPECT_EQ(ProcessTempDir(), ProcessTempDir());
  struct stat st;
  ASSERT_EQ(stat(ProcessTempDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace test_support
