#include "config/group_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

struct GroupCase {
  const char* line;
  const char* group;
  std::vector<std::string> aliases;
};

class GroupLineTest : public ::testing::TestWithParam<GroupCase> {};

TEST_P(GroupLineTest, MakesTheGroupAndItsAliases) {
  const GroupCase& c = GetParam();
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  // Two aliases of an earlier line are already there.
  int count = 2;
  EXPECT_TRUE(AddGroupLine(*rs, Text255(c.line), 7, &count));
  EXPECT_EQ(rs->GroupNames[7], c.group) << c.line;
  std::vector<std::string> aliases;
  for (int i = 3; i <= count; ++i) {
    aliases.emplace_back(rs->AliasTable[i].name.View());
    EXPECT_EQ(rs->AliasTable[i].group, 7) << c.line;
  }
  EXPECT_EQ(aliases, c.aliases) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, GroupLineTest,
    ::testing::Values(GroupCase{"TAMA,tama,Tama", "TAMA", {"TAMA", "tama", "Tama"}},
                      GroupCase{"NEKO,neko", "NEKO", {"NEKO", "neko"}},
                      // No comma: an empty name, an empty alias and the line itself.
                      GroupCase{"TAMA", "", {"", "TAMA"}}, GroupCase{"", "", {"", ""}},
                      GroupCase{"TAMA,", "TAMA", {"TAMA", ""}},
                      GroupCase{",tama", "", {"", "tama"}},
                      GroupCase{"TAMAKOCHAN,tama", "TAMAKOCH", {"TAMAKOCHAN", "tama"}},
                      GroupCase{"TAMA, tama", "TAMA", {"TAMA", " tama"}},
                      GroupCase{"TAMA,,tama", "TAMA", {"TAMA", "", "tama"}},
                      // Aliases are cut at 16 bytes.
                      GroupCase{
                          "LONG,abcdefghijklmnopqrstuvwxyz", "LONG", {"LONG", "abcdefghijklmnop"}},
                      // A viewer line is a group line too; its comma splits it.
                      GroupCase{"*MAG=MLD.EXE /a,b", "*MAG=MLD", {"*MAG=MLD.EXE /a", "b"}},
                      GroupCase{"*MAG=MLD.EXE /v", "", {"", "*MAG=MLD.EXE /v"}},
                      // Shift-JIS names: "tama" in hiragana mapped to TAMA.
                      GroupCase{"TAMA,\x82\xbd\x82\xdc", "TAMA", {"TAMA", "\x82\xbd\x82\xdc"}}));

TEST(GroupLineCapacityTest, AliasesBeyondTheTableAreLeftOut) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  int count = kAliasCapacity - 1;
  EXPECT_FALSE(AddGroupLine(*rs, "TAMA,tama,Tama", 5, &count));
  EXPECT_EQ(count, kAliasCapacity);
  EXPECT_EQ(rs->AliasTable[kAliasCapacity].name, "TAMA");
  EXPECT_EQ(rs->GroupNames[5], "TAMA");

  EXPECT_FALSE(AddGroupLine(*rs, "NEKO,neko", 6, &count));
  EXPECT_EQ(count, kAliasCapacity);
  EXPECT_EQ(rs->AliasTable[kAliasCapacity].name, "TAMA");
}

TEST(GroupLineCapacityTest, AGroupBeyondTheTableIsLeftOutWhole) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  int count = 0;
  EXPECT_TRUE(AddGroupLine(*rs, "LAST,last", kGroupCapacity, &count));
  EXPECT_FALSE(AddGroupLine(*rs, "OVER,over", kGroupCapacity + 1, &count));
  EXPECT_EQ(count, 2);
  EXPECT_EQ(rs->GroupNames[kGroupCapacity], "LAST");
}

}  // namespace
}  // namespace pixo
