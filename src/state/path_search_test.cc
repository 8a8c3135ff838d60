#include "state/path_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixo {
namespace {

TEST(NextPathDirTest, TakesEachPartFollowedByASemicolonThenTheEmptyPrefix) {
  Text255 list("C:\\DOS;C:\\BIN;");
  EXPECT_EQ(NextPathDir(list), "C:\\DOS\\");
  EXPECT_EQ(list, "C:\\BIN;");
  EXPECT_EQ(NextPathDir(list), "C:\\BIN\\");
  EXPECT_EQ(list, "");
  EXPECT_EQ(NextPathDir(list), "");
  EXPECT_EQ(list, "");
}

TEST(NextPathDirTest, HandlesSeparatorsEmptyPartsAndAListWithoutSemicolon) {
  struct Row {
    const char* list;
    const char* prefix;
    const char* rest;
  };
  const Row rows[] = {
      {"C:\\BIN\\;D:\\X;", "C:\\BIN\\", "D:\\X;"},  // no second `\`
      {";C:\\BIN;", "", "C:\\BIN;"},                // an empty part: the current directory
      {"C:\\BIN", "", "C:\\BIN"},                   // no `;`: nothing taken
      {"", "", ""},
      {"C:;", "C:\\", ""},
      // 表 is 0x95 0x5C: its second byte does not close the directory.
      {"C:\\\x95\x5c;", "C:\\\x95\x5c\\", ""},
      {"C:\\\x95\x5c\\;", "C:\\\x95\x5c\\", ""},
  };
  for (const Row& row : rows) {
    Text255 list(row.list);
    EXPECT_EQ(NextPathDir(list), row.prefix) << row.list;
    EXPECT_EQ(list, row.rest) << row.list;
  }
}

TEST(NextPathDirTest, AFullLengthPartStaysWithinTheText) {
  Text255 list(std::string(254, 'D') + ";");
  Text255 prefix = NextPathDir(list);
  EXPECT_EQ(prefix.Length(), 255);
  EXPECT_EQ(prefix.Last(), '\\');
  EXPECT_TRUE(list.Empty());
}

std::vector<std::string> Attempts(const char* path) {
  ProgramSearch search;
  StartProgramSearch(search, Text255(path));
  std::vector<std::string> dirs;
  Text255 prefix;
  while (NextSearchDir(search, &prefix) && dirs.size() < 10) dirs.emplace_back(prefix.View());
  return dirs;
}

TEST(ProgramSearchTest, TriesEachPathDirectoryThenTheCurrentOne) {
  struct Row {
    const char* path;
    std::vector<std::string> dirs;
  };
  const Row rows[] = {
      {"C:\\DOS;C:\\BIN;", {"C:\\DOS\\", "C:\\BIN\\", ""}},
      {"C:\\DOS;C:\\BIN", {"C:\\DOS\\", "C:\\BIN\\", ""}},
      {"C:\\BIN\\", {"C:\\BIN\\", ""}},
      {"C:\\\x95\x5c", {"C:\\\x95\x5c\\", ""}},
      {"C:\\DOS;;C:\\BIN;", {"C:\\DOS\\", "", "C:\\BIN\\", ""}},
      {"", {""}},
  };
  for (const Row& row : rows) EXPECT_EQ(Attempts(row.path), row.dirs) << row.path;
}

TEST(ProgramSearchTest, StartingAgainBeginsAFreshSearch) {
  ProgramSearch search;
  Text255 prefix;
  StartProgramSearch(search, Text255("C:\\A;"));
  while (NextSearchDir(search, &prefix)) {
  }
  StartProgramSearch(search, Text255("C:\\B;"));
  ASSERT_TRUE(NextSearchDir(search, &prefix));
  EXPECT_EQ(prefix, "C:\\B\\");
}

}  // namespace
}  // namespace pixo
