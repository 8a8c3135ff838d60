// pixo's start-up on a real host tree: the usage text, a pixo.def that is
// missing or not a plain file, one that defines no viewer, and a work
// directory left by an earlier run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <string>
#include <vector>

#include "harness.h"
#include "testing/usage_text.h"

namespace pixo::e2e {
namespace {

const std::string& kUsage = kUsageText;

// The Shift-JIS bytes that a C locale shows as they are.
const std::string kMissingSjis =
    "pixo.def\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1.\n"
    "$pixo.def\x82\xcc\x82\xdc\x82\xdc\x82\xcc\x90\x6c\x82\xcd"
    "rename\x82\xb5\x82\xc4\x89\xba\x82\xb3\x82\xa2.\n";
const std::string kNoLoaderSjis =
    "pixo.def\x82\xc5\x83\x8d\x81\x5b\x83\x5f\x82\xaa\x92\xe8\x8b\x60\x82\xb3\x82\xea"
    "\x82\xc4\x82\xa2\x82\xdc\x82\xb9\x82\xf1.\n";
// The same two lines as a UTF-8 locale shows them.
const std::string kMissingUtf8 =
    "pixo.def\u304c\u3042\u308a\u307e\u305b\u3093.\n"
    "$pixo.def\u306e\u307e\u307e\u306e\u4eba\u306frename\u3057\u3066\u4e0b\u3055\u3044.\n";

// A drive C: of its own, pixo installed in C:\PROG and the run started in
// C:\WORK, with the temporary base C:\TMP.
class StartUpE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("work");
    tmp_.MakeDir("tmp");
    program_ = InstallProgram("pixo", tmp_.Path("prog"));
  }

  RunResult Pixo(std::vector<std::string> args, std::string locale = "C") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"LC_ALL", locale}});
    o.cwd = tmp_.Path("work");
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(StartUpE2eTest, WithoutAFileTheUsageTextIsShown) {
  tmp_.Write("prog/pixo.def", "*MAG=MLD.EXE /v\r\n");
  const std::vector<std::vector<std::string>> cases = {{}, {"-f"}, {"-?", "x.mag"}};
  for (const auto& args : cases) {
    RunResult r = Pixo(args);
    EXPECT_EQ(r.status, 0) << args.size();
    EXPECT_EQ(r.out, kUsage) << args.size();
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(StartUpE2eTest, AUtf8LocaleSeesTheSameTextAsUtf8) {
  RunResult r = Pixo({"x.mag"}, "C.UTF-8");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMissingUtf8);
}

// A pixo.def that is not there, and the ones read as if they were not.
struct MissingDef {
  const char* name;
  // Leaves prog/pixo.def as the case has it.
  void (*prepare)(const TempDir& tmp);
  bool needs_xattrs = false;
};

class MissingPixoDefE2eTest : public StartUpE2eTest,
                              public ::testing::WithParamInterface<MissingDef> {};

TEST_P(MissingPixoDefE2eTest, IsReportedAsMissing) {
  if (GetParam().needs_xattrs && !XattrsWork()) {
    GTEST_SKIP() << "no user extended attributes here";
  }
  GetParam().prepare(tmp_);
  RunResult r = Pixo({"x.mag"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMissingSjis);
}

const MissingDef kMissingDefs[] = {
    {"Absent", [](const TempDir&) {}},
    {"ReadOnly",
     [](const TempDir& tmp) {
       std::string def = tmp.Write("prog/pixo.def", "*MAG=MLD.EXE /v\r\n");
       ASSERT_EQ(chmod(def.c_str(), 0444), 0);
     }},
    {"WithoutItsArchiveBit",
     [](const TempDir& tmp) {
       std::string def = tmp.Write("prog/pixo.def", "*MAG=MLD.EXE /v\r\n");
       ASSERT_EQ(setxattr(def.c_str(), "user.DOSATTRIB", "0x0", 3, 0), 0);
     },
     true},
};
INSTANTIATE_TEST_SUITE_P(StartUp, MissingPixoDefE2eTest, ::testing::ValuesIn(kMissingDefs),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartUpE2eTest, APixoDefWithoutViewersIsReported) {
  for (const char* def : {"", "; only groups\r\nTAMA,tama\r\n@EXEC=C:\\VIEW\\\r\n"}) {
    tmp_.Write("prog/pixo.def", def);
    RunResult r = Pixo({"x.mag"});
    EXPECT_EQ(r.status, 0) << def;
    EXPECT_EQ(r.out, kNoLoaderSjis) << def;
  }
}

TEST_F(StartUpE2eTest, ALeftOverWorkDirectoryIsRemoved) {
  tmp_.Write("tmp/$pixo$/CAT.MAG", "cat");
  tmp_.Write("tmp/$pixo$/DOG.PI", "dog");
  RunResult r = Pixo({"x.mag"});  // ends at the missing pixo.def
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

TEST_F(StartUpE2eTest, AReadOnlyFileGoesWithTheWorkDirectory) {
  tmp_.Write("tmp/$pixo$/CAT.MAG", "cat");
  std::string kept = tmp_.Write("tmp/$pixo$/KEEP.MAG", "keep");
  ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
  RunResult r = Pixo({"x.mag"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, kMissingSjis);
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

}  // namespace
}  // namespace pixo::e2e
