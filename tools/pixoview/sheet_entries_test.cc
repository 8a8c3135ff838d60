// What a sheet shows: files as given, directories by their pictures in
// name order.

#include "sheet_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace pixoview {
namespace {

std::vector<std::string> Names(const std::vector<SheetEntry>& entries) {
  std::vector<std::string> names;
  for (const SheetEntry& e : entries) names.push_back(e.name);
  return names;
}

TEST(SheetEntriesTest, ADirectoryGivesItsPicturesInNameOrder) {
  test_support::TempDir dir;
  for (const char* name : {"b.mag", "A.MAG", "c.Pi", "D.FAR", "E.TXT", "MAG", ".MAG", "f.mag.bak"})
    dir.Write(std::string("pics/") + name, "x");
  dir.MakeDir("pics/SUB.MAG");
  const std::string loose = dir.Write("loose.txt", "x");
  std::vector<std::string> errors;
  const auto entries =
      CollectSheetEntries({dir.Path("pics/Z.MAG"), dir.Path("pics/"), loose}, false, &errors);
  EXPECT_EQ(Names(entries),
            (std::vector<std::string>{"Z.MAG", "A.MAG", "b.mag", "c.Pi", "D.FAR", "loose.txt"}));
  EXPECT_EQ(entries[1].path, dir.Path("pics/A.MAG"));
  EXPECT_TRUE(errors.empty());
}

TEST(SheetEntriesTest, WithFoldersAFileStandsForItsDirectory) {
  test_support::TempDir dir;
  const std::string a = dir.Write("one/A.MAG", "x");
  const std::string b = dir.Write("one/B.PI", "x");
  const std::string c = dir.Write("two/C.MAG", "x");
  std::vector<std::string> errors;
  EXPECT_EQ(Names(CollectSheetEntries({b, a, c, dir.Path("one/GONE.MAG")}, true, &errors)),
            (std::vector<std::string>{"A.MAG", "B.PI", "C.MAG", "A.MAG", "B.PI"}));
  EXPECT_TRUE(errors.empty());
}

TEST(SheetEntriesTest, ADirectoryThatCannotBeReadIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every directory";
  test_support::TempDir dir;
  const std::string closed = dir.MakeDir("closed");
  chmod(closed.c_str(), 0);
  std::vector<std::string> errors;
  EXPECT_TRUE(CollectSheetEntries({closed}, false, &errors).empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], closed + ": Permission denied");
}

}  // namespace
}  // namespace pixoview
