#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Files of several read blocks, one byte past a block and none at all.
TEST(TempDirTest, ReadFileReadsEveryByte) {
  TempDir tmp;
  for (size_t size : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{200000}}) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
    EXPECT_EQ(ReadFile(tmp.Write("f", bytes)), bytes) << size;
  }
  EXPECT_EQ(ReadFile(tmp.Path("missing")), "");
}

TEST(TempDirTest, SetModificationTimeSetsTheLinkItselfAndThrowsForNothing) {
  TempDir tmp;
  std::string file = tmp.Write("file", "x");
  std::string link = tmp.Path("link");
  ASSERT_EQ(symlink(file.c_str(), link.c_str()), 0);
  SetModificationTime(file, 1000000000);
  SetModificationTime(link, 2000000000);
  struct stat st;
  ASSERT_EQ(stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 2000000000);
  EXPECT_THROW(SetModificationTime(tmp.Path("missing"), 0), std::runtime_error);
}

TEST(TempDirTest, TheProcessDirectoryIsOneAndStays) {
  EXPECT_EQ(ProcessTempDir(), ProcessTempDir());
  struct stat st;
  ASSERT_EQ(stat(ProcessTempDir().c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

}  // namespace
}  // namespace test_support
