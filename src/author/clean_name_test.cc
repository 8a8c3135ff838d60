#include "author/clean_name.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_dos.h"
#include "platform/sjis.h"
#include "state/run_state.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using namespace std::string_literals;

class AuthorNameTest : public ::testing::Test {
 protected:
  AuthorNameTest() : rs_(std::make_unique<RunState>(&dos_)) {
    dos_.AddDir("C:\\WORK");
    dos_.SetCurrentDir("C:\\WORK");
    rs_->TmpBase = "C:\\TEMP\\";
    rs_->WorkDir = "C:\\TEMP\\$pixo$";
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = "C:\\PICS"; });
    SetOptions(*rs_, [&](RunOptions& o) { o.dest_drive = 3; });
  }

  // Alias entries in table order: (alias, group name). Every entry gets a
  // group of its own.
  void SetAliases(const std::vector<std::pair<std::string, std::string>>& entries) {
    int k = 0;
    for (const auto& [alias, group] : entries) {
      ++k;
      rs_->GroupNames[k] = group;
      rs_->AliasTable[k].name = alias;
      rs_->AliasTable[k].group = static_cast<uint16_t>(k);
    }
    rs_->AliasCount = static_cast<int16_t>(k);
    rs_->GroupCount = static_cast<int16_t>(k);
  }

  std::string Clean(const std::string& raw) {
    rs_->UserName = raw;
    CleanAuthorName(*rs_);
    return std::string(rs_->UserName.View());
  }

  MemoryDos dos_;
  std::unique_ptr<RunState> rs_;
};

struct CleanCase {
  const char* what;
  std::string raw;
  std::string cleaned;
};

TEST_F(AuthorNameTest, CleaningFollowsEachRuleInItsOrder) {
  const std::string x79 =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQ";
  ASSERT_EQ(x79.size(), 79u);
  const CleanCase cases[] = {
      {"end-of-text cuts",
       "Tama\x1a"
       "comment",
       "Tama"},
      {"CR LF cuts", "Ta\r\nma", "Ta"},
      {"a lone CR stays", "Ta\rma", "Ta\rma"},
      {"a leading colour sequence goes exactly", "\x1b[31mTama", "Tama"},
      {"the count is the first m's position", "AB\x1b[1;33mCD", "AB"},
      {"an earlier m makes the count 1", "mami\x1b[1mX", "mami[1mX"},
      {"a moved ESC is not a sequence again", "A\x1b[31mB\x1b[0mC", "A\x1b[0mC"},
      {"ESC [ without any m stays", "Ta\x1b[31", "Ta\x1b[31"},
      {"two NULs thin to one", "A\0\0B"s, "A\0B"s},
      {"three NULs thin to one", "A\0\0\0B"s, "A\0B"s},
      {"four NULs thin to two", "A\0\0\0\0B"s, "A\0\0B"s},
      {"a NUL at position 1 stays", "\0AB"s, "\0AB"s},
      {"a NUL after a lead byte stays", "\x82\0\0B"s, "\x82\0B"s},
      {"a name of 9 to 16 bytes loses spaces, then is cut to 8", "Taro Yamada", "TaroYama"},
      {"79 bytes are cut to 16, then to 8", x79, "ABCDEFGH"},
      {"dots go", "A.B.C", "ABC"},
      {"spaces and dots only leave nothing", " . . ", ""},
      {"the author field of a header, blanks and comment", "TAMA            pymag test", "TAMA"},
      {"seven letters and a lead byte end at 7", "ABCDEFG\x82", "ABCDEFG"},
      {"four characters all in the lead range stay", "\x88\x9f\x88\x9f\x88\x9f\x88\x9f",
       "\x88\x9f\x88\x9f\x88\x9f\x88\x9f"},
      {"byte 8 outside the lead range stays", "ABCDEF\x82\xa0", "ABCDEF\x82\xa0"},
      {"seven bytes ending in a lone lead byte stay", "ABCDEF\x82", "ABCDEF\x82"},
      {"a character cut in half at byte 8 loses its lead", "A\x82\xbd\x82\xdc\x82\xbd\x82\xdc",
       "A\x82\xbd\x82\xdc\x82\xbd"},
      {"an odd run of lead-range bytes at the cut loses byte 8", "ABCDE\x88\x9f\x88\x9f",
       "ABCDE\x88\x9f"},
      {"an empty text stays empty", "", ""},
  };
  for (const CleanCase& c : cases) {
    EXPECT_EQ(Clean(c.raw), c.cleaned) << c.what;
  }
}

struct AliasCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> table;
  std::string raw;
  std::string cleaned;
};

TEST_F(AuthorNameTest, AliasesMapAtBothLookups) {
  const std::string long_raw = "Yamada Taro-san and friends, a very long comment text ending";
  const AliasCase cases[] = {
      {"the first lookup sees the name with its space",
       {{"Taro Yamada", "TARO"}},
       "Taro Yamada",
       "TARO"},
      {"the second lookup sees it without", {{"TaroYamada", "TARO"}}, "Taro Yamada", "TARO"},
      {"a 16-byte alias matches the first 16 bytes of a long text",
       {{"Yamada Taro-san ", "YAMADA"}},
       long_raw,
       "YAMADA"},
      {"a chain toward the end of the table is taken in one lookup",
       {{"x", "x"}, {"tama", "TAMA"}, {"y", "y"}, {"z", "z"}, {"TAMA", "CATS"}},
       "tama",
       "CATS"},
      {"a chain toward the start takes both lookups",
       {{"x", "x"}, {"TAMA", "CATS"}, {"y", "y"}, {"z", "z"}, {"tama", "TAMA"}},
       "tama",
       "CATS"},
      {"each lookup moves one step back along the table",
       {{"C", "D"}, {"B", "C"}, {"A", "B"}},
       "A",
       "C"},
      {"the last entry takes part", {{"a", "b"}, {"c", "d"}, {"Tama", "CATS"}}, "Tama", "CATS"},
      {"case matters", {{"tama", "CATS"}}, "Tama", "Tama"},
      {"an empty alias maps a name of spaces and dots", {{"", "NONAME"}}, " . ", "NONAME"},
  };
  for (const AliasCase& c : cases) {
    SetAliases(c.table);
    EXPECT_EQ(Clean(c.raw), c.cleaned) << c.what;
  }
}

// The index of a table read from pixo.def gives what the walk of every
// entry gives: chains toward the end of the table, entries that map a
// name to itself, twice-listed names, groups outside the table.
TEST_F(AuthorNameTest, TheIndexOfTheTableFindsWhatTheWalkFinds) {
  SetAliases({{"tama", "MIKE"},
              {"mike", "TAMA2"},
              {"MIKE", "tama"},
              {"tama", "LAST"},
              {"self", "self"},
              {"self", "SELF2"},
              {"bad", "X"},
              {"bad", "GOOD"},
              {"chain", "tama"}});
  rs_->AliasTable[7].group = 0;  // "bad" -> a group outside the table
  for (const char* name : {"tama", "mike", "MIKE", "self", "bad", "chain", "none", "", "LAST"}) {
    rs_->AliasLookup = AliasIndex();
    rs_->UserName = name;
    LookupAlias(*rs_);
    const std::string walked(rs_->UserName.View());
    rs_->AliasLookup.Build(rs_->AliasTable, rs_->AliasCount);
    ASSERT_TRUE(rs_->AliasLookup.Covers(rs_->AliasCount));
    rs_->UserName = name;
    LookupAlias(*rs_);
    EXPECT_EQ(rs_->UserName.View(), walked) << name;
  }
}

// Names cleaned through the index of a table read from pixo.def come out
// as those cleaned by the walk, each time they come; a table indexed
// again gives its own.
TEST_F(AuthorNameTest, NamesCleanedThroughTheIndexStayTheWalksNames) {
  const std::vector<std::pair<std::string, std::string>> tables[] = {
      {{"Taro Yamada", "TARO"}, {"mike", "MIKE"}, {"MIKE", "TAMA"}},
      {{"TaroYamada", "YAMADA"}, {"mike", "CAT"}},
  };
  const std::string raws[] = {
      "Taro Yamada\x1a"
      "comment",
      "mike",
      "m.i.k.e",
      "Tama   ",
      "",
      "Taro Yamada-san and friends"};
  for (const auto& table : tables) {
    SetAliases(table);
    std::vector<std::string> walked;
    // Walked: the index, if any, covers another table.
    ASSERT_FALSE(rs_->AliasLookup.Covers(rs_->AliasCount));
    for (const std::string& raw : raws) walked.push_back(Clean(raw));
    rs_->AliasLookup.Build(rs_->AliasTable, rs_->AliasCount);
    for (int round = 0; round < 2; ++round) {
      for (size_t k = 0; k < std::size(raws); ++k) {
        EXPECT_EQ(Clean(raws[k]), walked[k]) << raws[k] << " round " << round;
      }
    }
  }
}

TEST_F(AuthorNameTest, LookupIgnoresAGroupIndexOutsideTheTable) {
  SetAliases({{"tama", "TAMA"}});
  rs_->AliasTable[1].group = 0;
  rs_->UserName = "tama";
  LookupAlias(*rs_);
  EXPECT_EQ(rs_->UserName, "tama");
}

TEST(IsSjisLeadByteTest, TrueExactlyInsideTheLeadRanges) {
  const std::pair<uint8_t, bool> cases[] = {
      {0x00, false}, {0x5C, false}, {0x80, false}, {0x81, true},  {0x9F, true},  {0xA0, false},
      {0xDF, false}, {0xE0, true},  {0xFC, true},  {0xFD, false}, {0xFF, false},
  };
  for (const auto& [b, lead] : cases) EXPECT_EQ(IsSjisLeadByte(b), lead) << int{b};
}

class EtcFallbackTest : public AuthorNameTest {
 protected:
  std::string Fallback(const std::string& name) {
    rs_->UserName = name;
    ApplyEtcFallback(*rs_);
    return std::string(rs_->UserName.View());
  }
};

TEST_F(EtcFallbackTest, FirstFallbackSetsEtcForTheRun) {
  EXPECT_EQ(Fallback(""), "etc");
  EXPECT_EQ(rs_->options.etc_dir_name, "etc");
  SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = "MISC"; });
  EXPECT_EQ(Fallback(""), "MISC");
}

TEST_F(EtcFallbackTest, NameThatCanBeMadeStaysAndLeavesNothing) {
  EXPECT_EQ(Fallback("Tama"), "Tama");
  EXPECT_TRUE(dos_.ListDir("C:\\WORK").empty());
  EXPECT_EQ(rs_->options.etc_dir_name, "etc");
}

TEST_F(EtcFallbackTest, DoubleByteCharacterWithBackslashSecondByteStays) {
  // 表 is 0x95 0x5C: the second byte is a backslash, the name is still one name.
  EXPECT_EQ(Fallback("\x95\x5c"), "\x95\x5c");
  EXPECT_TRUE(dos_.ListDir("C:\\WORK").empty());
}

TEST_F(EtcFallbackTest, ExistingPlainDirectoryStaysAndIsKept) {
  dos_.AddDir("C:\\WORK\\TAMA");
  EXPECT_EQ(Fallback("Tama"), "Tama");
  EXPECT_TRUE(dos_.IsDir("C:\\WORK\\TAMA"));
}

// A link of that name in the current directory shows as a read-only
// directory, but it says the name can be a directory's; a read-only
// directory itself is a directory with another bit set.
TEST_F(EtcFallbackTest, ALinkToADirectoryKeepsTheNameWhereAReadOnlyOneDoesNot) {
  dos_.AddDir("C:\\ELSE");
  dos_.AddLink("C:\\WORK\\TAMA", "C:\\ELSE");
  dos_.AddDir("C:\\WORK\\NEKO", kAttrDirectory | kAttrReadOnly);
  EXPECT_EQ(Fallback("Tama"), "Tama");
  EXPECT_EQ(Fallback("Neko"), "etc");
}

TEST_F(EtcFallbackTest, UnusableNamesGiveTheEtcName) {
  struct Case {
    const char* what;
    std::string name;
  };
  dos_.AddFile("C:\\WORK\\TAMA", "a file, not a directory");
  dos_.AddDir("C:\\WORK\\HIDDEN", kAttrDirectory | kAttrHidden);
  const Case cases[] = {
      {"a file of that name", "Tama"},
      {"a directory with another bit set", "Hidden"},
      {"a name the platform refuses", "a*b"},
      {"a control byte", "Ta\rma"},
      {"a NUL", "Ta\0ma"s},
      // Names that are paths of their own, though the platform would make
      // and find them: the root, a directory at the root, one on another
      // drive, one below an existing directory.
      {"the root", "\\"},
      {"a directory at the root", "\\X"},
      {"a drive-relative directory", "C:X"},
      {"a directory below another", "TAMADIR\\X"},
      {"a slash", "TAMADIR/X"},
  };
  dos_.AddDir("C:\\WORK\\TAMADIR");
  SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = "MISC"; });
  for (const Case& c : cases) {
    EXPECT_EQ(Fallback(c.name), "MISC") << c.what;
  }
  EXPECT_TRUE(dos_.Exists("C:\\WORK\\TAMA"));
  EXPECT_TRUE(dos_.IsDir("C:\\WORK\\HIDDEN"));
  // No test directory was made outside the current directory.
  EXPECT_FALSE(dos_.Exists("C:\\X"));
  EXPECT_FALSE(dos_.Exists("C:\\WORK\\X"));
  EXPECT_TRUE(dos_.ListDir("C:\\WORK\\TAMADIR").empty());
}

TEST_F(EtcFallbackTest, TooLittleFreeSpaceEndsTheRunWith101) {
  dos_.SetFreeBytes('C', 65536);
  rs_->UserName = "Tama";
  try {
    ApplyEtcFallback(*rs_);
    FAIL() << "the run went on";
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, kExitDiskFull);
  }
  EXPECT_TRUE(dos_.ListDir("C:\\WORK").empty());
}

}  // namespace
}  // namespace pixo
