// LHA.EXE run as pixo runs it, on the real archives of tests/data (against
// lhasa's lha as the oracle) and on small archives made here.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "support/lzh_writer.h"
#include "support/temp_dir.h"
#include "support/tree.h"
#include "testing/archiver_run.h"
#include "testing/test_data.h"

namespace lha {
namespace {

using namespace test_support;  // the temporary trees, the runs and their results
using archive_common::RunArchiver;

const std::string kLha = ARCHIVER_PROGRAM;

// Entries with hostile paths: lhasa's own tool must not be let loose on them.
bool IsHostile(const std::string& name) {
  for (const char* h : {"dotdot", "abspath", "symlink2"}) {
    if (name.find(h) != std::string::npos) return true;
  }
  return false;
}

const std::string kData = pixo_testing::TestDataPath("lzh");

std::vector<std::string> RealArchives() {
  std::vector<std::string> names = pixo_testing::TestDataFiles("lzh");
  std::erase_if(names, IsHostile);
  return names;
}

RunResult Extract(const std::string& archive, const std::string& dest, RunOptions o = {}) {
  return RunArchiver(kLha, {"e", "-n2", archive, dest + "/"}, o);
}

TEST(LzhDataTest, HoldsArchives) {
  EXPECT_FALSE(RealArchives().empty());
}

class RealLzhTest : public testing::TestWithParam<std::string> {};

TEST_P(RealLzhTest, ExtractsWhatTheOracleExtracts) {
  TempDir tmp;
  std::string archive = kData + "/" + GetParam();
  RunResult oracle = RunArchiver("/usr/bin/lha", {"-xfw=" + tmp.Path("oracle"), archive});
  RunResult ours = Extract(archive, tmp.Path("ours"));
  auto expected =
      tmp.Exists("oracle") ? FlatFiles(tmp.Path("oracle")) : std::map<std::string, std::string>{};
  auto got = FlatFiles(tmp.Path("ours"));
  if (oracle.status == 0 && !expected.empty()) {
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    EXPECT_EQ(got, expected);
    return;
  }
  // A damaged archive (or one the oracle silently reads nothing from): a
  // line and a failure status, and no partial file beside the sound entries.
  if (ours.status == 0) {
    EXPECT_EQ(got, expected);
  } else {
    EXPECT_NE(ours.err, "");
  }
  if (oracle.status != 0) {
    EXPECT_NE(ours.status, 0);
    EXPECT_LT(got.size(), std::max<size_t>(expected.size(), 1));
  }
  for (const auto& [name, bytes] : got) {
    ASSERT_TRUE(expected.count(name)) << name;
    EXPECT_EQ(bytes, expected[name]) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, RealLzhTest, testing::ValuesIn(RealArchives()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

struct HostileCase {
  const char* archive;
  std::vector<std::string> extracted;  // flat, inside the destination
  bool named;                          // the stored path is named on standard error
};

class HostileLzhTest : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileLzhTest, NothingLandsOutsideTheDestination) {
  TempDir tmp;
  tmp.MakeDir("run/work");
  RunOptions o;
  o.cwd = tmp.Path("run/work");
  RunResult r = Extract(kData + "/" + GetParam().archive, tmp.Path("run/work"), o);
  std::vector<std::string> inside;
  for (const std::string& e : AllEntries(tmp.Path())) {
    if (e == "run" || e == "run/work") continue;
    ASSERT_EQ(e.rfind("run/work/", 0), 0u) << e;
    inside.push_back(e.substr(9));
  }
  EXPECT_EQ(inside, GetParam().extracted);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.empty(), !GetParam().named) << r.err;
  for (const std::string& e : inside)
    EXPECT_FALSE(std::filesystem::is_symlink(tmp.Path("run/work/" + e)));
}

INSTANTIATE_TEST_SUITE_P(
    Archives, HostileLzhTest,
    testing::Values(HostileCase{"lhasa_regression_dotdot.lzh", {"evil1.txt", "evil2.txt"}, false},
                    HostileCase{"lhasa_regression_abspath.lzh", {"absolute_path.txt"}, true},
                    HostileCase{"lhasa_regression_symlink2.lzh", {"passwd"}, false}));

TEST(LhaTest, ShiftJisNamesKeepTheirCharacters) {
  TempDir tmp;
  // "表" (0x95 0x5C) ends in the separator byte; "ア" (0x83 0x41) ends in a
  // capital A that a case change would turn into another character.
  std::string archive = tmp.Write("a.lzh", MakeLzh({{"DIR\\\x95\x5c\x83\x41.MAG", "image"},
                                                    {"\x83\x41"
                                                     "B.PI",
                                                     "pi"}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AllEntries(tmp.Path("work")),
            (std::vector<std::string>{"\xe3\x82\xa2"
                                      "b.pi",
                                      "\xe8\xa1\xa8\xe3\x82\xa2.mag"}));
}

TEST(LhaTest, ShiftJisNamesOfLevelTwoHeadersKeepTheirCharacters) {
  TempDir tmp;
  LzhEntry entry{"\x95\x5c\x83\x41\\\x95\x5c\x83\x41.MAG", "image"};
  entry.level = 2;
  std::string archive = tmp.Write("a.lzh", MakeLzh({entry}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AllEntries(tmp.Path("work")), std::vector<std::string>{"\xe8\xa1\xa8\xe3\x82\xa2.mag"});
}

// Names whose directory part ends in, or is, a double-byte character with a
// 0x5C second byte: only a single-byte '\\' separates, at every header level.
struct SjisPathCase {
  const char* label;
  const char* stored;
  const char* extracted;  // UTF-8
  const char* listed;     // the whole path as the listing shows it
};

class SjisPathTest : public testing::TestWithParam<std::tuple<int, SjisPathCase>> {};

TEST_P(SjisPathTest, DirectoryPartIsDroppedAtTheLastSingleByteSeparator) {
  auto [level, c] = GetParam();
  TempDir tmp;
  LzhEntry entry{c.stored, "image"};
  entry.level = level;
  std::string archive = tmp.Write("a.lzh", MakeLzh({entry}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(AllEntries(tmp.Path("work")), std::vector<std::string>{c.extracted});
  RunResult list = RunArchiver(kLha, {"l", archive});
  EXPECT_NE(list.out.find(std::string("  ") + c.listed + "\n"), std::string::npos) << list.out;
}

// "表" is 0x95 0x5C, "ア" 0x83 0x41.
INSTANTIATE_TEST_SUITE_P(
    Levels, SjisPathTest,
    testing::Combine(
        testing::Values(0, 1, 2),
        testing::Values(
            SjisPathCase{"DirectoryIsOneCharacter", "\x95\x5c\\\x95\x5c.MAG", "\xe8\xa1\xa8.mag",
                         "\xe8\xa1\xa8/\xe8\xa1\xa8.mag"},
            SjisPathCase{"TwoSuchDirectories", "\x95\x5c\\\x95\x5c\\X.PI", "x.pi",
                         "\xe8\xa1\xa8/\xe8\xa1\xa8/x.pi"},
            SjisPathCase{"MixedDirectories", "A\\\x95\x5c\x95\x5c\\\x83\x41\x95\x5c.MAG",
                         "\xe3\x82\xa2\xe8\xa1\xa8.mag",
                         "a/\xe8\xa1\xa8\xe8\xa1\xa8/\xe3\x82\xa2\xe8\xa1\xa8.mag"},
            SjisPathCase{"NoDirectory", "\x95\x5c.MAG", "\xe8\xa1\xa8.mag", "\xe8\xa1\xa8.mag"})),
    [](const testing::TestParamInfo<std::tuple<int, SjisPathCase>>& info) {
      return "Level" + std::to_string(std::get<0>(info.param)) + std::get<1>(info.param).label;
    });

TEST(LhaTest, LaterEntryOfTheSameNameWins) {
  TempDir tmp;
  std::string archive =
      tmp.Write("a.lzh", MakeLzh({{"A\\CAT.MAG", "first"}, {"B\\CAT.MAG", "second"}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FlatFiles(tmp.Path("work")),
            (std::map<std::string, std::string>{{"cat.mag", "second"}}));
}

TEST(LhaTest, DamagedEntryIsDroppedAndTheOthersExtracted) {
  TempDir tmp;
  LzhEntry bad{"BAD.TXT", "broken"};
  bad.wrong_crc = true;
  std::string archive =
      tmp.Write("a.lzh", MakeLzh({{"GOOD1.TXT", "one"}, bad, {"GOOD2.TXT", "two"}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "LHA.EXE: bad.txt: damaged entry: CRC error\n");
  EXPECT_EQ(AllEntries(tmp.Path("work")), (std::vector<std::string>{"good1.txt", "good2.txt"}));

  RunResult t = RunArchiver(kLha, {"t", archive});
  EXPECT_EQ(t.status, 1);
  EXPECT_EQ(t.err, r.err);
  EXPECT_NE(t.out.find("good2.txt - OK"), std::string::npos);
}

TEST(LhaTest, NamesThatAreNoFileNameAreRefused) {
  TempDir tmp;
  std::string archive = tmp.Write("a.lzh", MakeLzh({{"..", "x"}, {"A\\.", "y"}, {"OK.TXT", "z"}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("..: not extracted"), std::string::npos) << r.err;
  EXPECT_EQ(AllEntries(tmp.Path("work")), std::vector<std::string>{"ok.txt"});
}

TEST(LhaTest, ReadOnlyEntryBecomesAnOrdinaryFile) {
  TempDir tmp;
  LzhEntry ro{"RO.TXT", "data"};
  ro.attribute = 0x23;  // read-only, hidden, archive
  std::string archive = tmp.Write("a.lzh", MakeLzh({ro}));
  ASSERT_EQ(Extract(archive, tmp.Path("work")).status, 0);
  struct stat st;
  ASSERT_EQ(stat(tmp.Path("work/ro.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0200, 0200u);
}

TEST(LhaTest, FullDiskDropsTheEntryAndGoesOn) {
  TempDir tmp;
  std::string archive =
      tmp.Write("a.lzh", MakeLzh({{"BIG.MAG", std::string(100000, 'b')}, {"SMALL.MAG", "small"}}));
  RunOptions o;
  o.file_size_limit = 50000;
  RunResult r = Extract(archive, tmp.Path("work"), o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "LHA.EXE: big.mag: disk full\n");
  EXPECT_EQ(FlatFiles(tmp.Path("work")),
            (std::map<std::string, std::string>{{"small.mag", "small"}}));
}

TEST(LhaTest, WithoutDestinationExtractsIntoTheCurrentDirectory) {
  TempDir tmp;
  std::string archive = tmp.Write("a.lzh", MakeLzh({{"CAT.MAG", "cat"}}));
  tmp.MakeDir("here");
  RunOptions o;
  o.cwd = tmp.Path("here");
  RunResult r = RunArchiver(kLha, {"x", archive}, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "cat.mag - extracted\n");
  EXPECT_EQ(AllEntries(tmp.Path("here")), std::vector<std::string>{"cat.mag"});
}

TEST(LhaTest, ArchiveThatCannotBeReadIsStatusTwo) {
  TempDir tmp;
  std::string text = tmp.Write("a.lzh", "this is no archive at all, just some text\n");
  for (const std::string& archive : {text, tmp.Path("missing.lzh")}) {
    RunResult r = Extract(archive, tmp.Path("work"));
    EXPECT_EQ(r.status, 2) << archive;
    EXPECT_EQ(r.err.rfind("LHA.EXE: " + archive + ": ", 0), 0u) << r.err;
  }
}

TEST(LhaTest, ListShowsEveryEntry) {
  TempDir tmp;
  std::string archive = tmp.Write("a.lzh", MakeLzh({{"A\\CAT.MAG", "cat"}, {"DOG.PI", "dg"}}));
  RunResult r = RunArchiver(kLha, {"l", archive});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("a/cat.mag"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("dog.pi"), std::string::npos);
  EXPECT_NE(r.out.find("2 entries, 5 bytes"), std::string::npos);
}

TEST(LhaTest, HelpAndWrongCommandLine) {
  RunResult help = RunArchiver(kLha, {"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: LHA.EXE e", 0), 0u);
  RunResult wrong = RunArchiver(kLha, {"z", "a.lzh"});
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err.rfind("LHA.EXE: unknown command 'z'\n", 0), 0u);
}

}  // namespace
}  // namespace lha
