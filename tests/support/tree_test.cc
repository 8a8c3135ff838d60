#include "support/tree.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/temp_dir.h"

namespace test_support {
namespace {

// What a run could do without leaving a trace in a listing: a byte changed
// in place with the size and time put back, a link aimed elsewhere with a
// target of the same length.
TEST(TreeStateTest, TellsChangesThatKeepSizesAndTimes) {
  TempDir tmp;
  std::string file = tmp.Write("d/file", "abc");
  ASSERT_EQ(symlink("aaa", tmp.Path("d/link").c_str()), 0);
  SetModificationTime(file, 1000000000);
  const std::string before = TreeState(tmp.Path());
  EXPECT_EQ(TreeState(tmp.Path()), before);

  tmp.Write("d/file", "abd");
  SetModificationTime(file, 1000000000);
  EXPECT_NE(TreeState(tmp.Path()), before);
  tmp.Write("d/file", "abc");
  SetModificationTime(file, 1000000000);
  ASSERT_EQ(unlink(tmp.Path("d/link").c_str()), 0);
  ASSERT_EQ(symlink("bbb", tmp.Path("d/link").c_str()), 0);
  SetModificationTime(tmp.Path("d/link"), 0);
  std::string relinked = TreeState(tmp.Path());
  ASSERT_EQ(unlink(tmp.Path("d/link").c_str()), 0);
  ASSERT_EQ(symlink("aaa", tmp.Path("d/link").c_str()), 0);
  SetModificationTime(tmp.Path("d/link"), 0);
  EXPECT_NE(relinked, TreeState(tmp.Path()));
}

TEST(TreeStateTest, LeavesOutWhatItIsAskedToAndDirectoryStampsOnRequest) {
  TempDir tmp;
  tmp.Write("keep/file", "k");
  tmp.MakeDir("skip");
  SetModificationTime(tmp.Path("keep"), 1000000000);  // long before the lock below
  const std::string shown = TreeState(tmp.Path(), {"skip"});
  const std::string left_out = TreeState(tmp.Path(), {"skip"}, DirectoryStamps::kLeftOut);
  // An entry that comes and goes moves its directory's time alone.
  tmp.Write("keep/lock", "");
  ASSERT_EQ(unlink(tmp.Path("keep/lock").c_str()), 0);
  tmp.Write("skip/anything", "s");
  EXPECT_EQ(TreeState(tmp.Path(), {"skip"}, DirectoryStamps::kLeftOut), left_out);
  EXPECT_NE(TreeState(tmp.Path(), {"skip"}), shown);
  // Entries of a directory are there whatever its stamps.
  tmp.Write("keep/new", "n");
  EXPECT_NE(TreeState(tmp.Path(), {"skip"}, DirectoryStamps::kLeftOut), left_out);
}

}  // namespace
}  // namespace test_support
