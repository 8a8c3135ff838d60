// pixo's start-up on a real host tree: the usage text, a pixo.def that is
// missing, one read whatever its attributes, one that defines no viewer,
// and a work directory left by an earlier run.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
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

TEST_F(StartUpE2eTest, AnAbsentPixoDefIsReported) {
  RunResult r = Pixo({"x.mag"});
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.out, kMissingSjis);
  EXPECT_EQ(r.err, "pixo: C:\\PROG\\pixo.def (" + tmp_.Path("prog/pixo.def") +
                       ") is not there; no file was handled (status 78)\n");
}

TEST_F(StartUpE2eTest, AUtf8LocaleSeesTheSameTextAsUtf8) {
  RunResult r = Pixo({"x.mag"}, "C.UTF-8");
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.out, kMissingUtf8);
}

// A pixo.def that can be read is read, whatever its read-only or archive bit.
TEST_F(StartUpE2eTest, AReadablePixoDefIsReadWhateverItsAttributes) {
  tmp_.Write("work/X.MAG", test_support::MagWithAuthor("tama"));
  for (const char* how : {"read-only", "archive bit cleared"}) {
    std::string def = tmp_.Write("prog/pixo.def", "*MAG=MLD.EXE /v\r\n");
    if (std::string(how) == "read-only") {
      ASSERT_EQ(chmod(def.c_str(), 0444), 0);
    } else if (!XattrsWork() || setxattr(def.c_str(), "user.DOSATTRIB", "0x0", 3, 0) != 0) {
      continue;  // no user extended attributes here
    }
    RunResult r = Pixo({"-dC:\\SORTED", "X.MAG"});
    EXPECT_EQ(r.status, 0) << how << r.out << r.err;
    EXPECT_TRUE(tmp_.Exists("SORTED/tama/X.MAG")) << how;
    std::filesystem::remove_all(tmp_.Path("SORTED"));
    chmod(def.c_str(), 0644);
  }
}

// Batch mode needs no viewer line; the filer does.
TEST_F(StartUpE2eTest, OnlyTheFilerNeedsAViewerLine) {
  tmp_.Write("work/X.MAG", test_support::MagWithAuthor("tama"));
  for (const char* def : {"", "; only groups\r\nTAMA,tama\r\n@EXEC=C:\\VIEW\\\r\n"}) {
    tmp_.Write("prog/pixo.def", def);
    RunResult r = Pixo({"-f", "X.MAG"});
    EXPECT_EQ(r.status, 78) << def;
    EXPECT_EQ(r.out, kNoLoaderSjis) << def;
    EXPECT_NE(r.err.find("defines no viewer line (*EXT=PROGRAM), which filer mode needs"),
              std::string::npos)
        << r.err;
    r = Pixo({"-dC:\\SORTED", "X.MAG"});
    EXPECT_EQ(r.status, 0) << def << r.err;
    EXPECT_TRUE(tmp_.Exists(def[0] ? "SORTED/TAMA/X.MAG" : "SORTED/tama/X.MAG")) << def;
    std::filesystem::remove_all(tmp_.Path("SORTED"));
  }
}

TEST_F(StartUpE2eTest, ALeftOverWorkDirectoryIsRemoved) {
  tmp_.Write("tmp/$pixo$/CAT.MAG", "cat");
  tmp_.Write("tmp/$pixo$/DOG.PI", "dog");
  RunResult r = Pixo({"x.mag"});  // ends at the missing pixo.def
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

TEST_F(StartUpE2eTest, AReadOnlyFileGoesWithTheWorkDirectory) {
  tmp_.Write("tmp/$pixo$/CAT.MAG", "cat");
  std::string kept = tmp_.Write("tmp/$pixo$/KEEP.MAG", "keep");
  ASSERT_EQ(chmod(kept.c_str(), 0444), 0);
  RunResult r = Pixo({"x.mag"});
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.out, kMissingSjis);
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

}  // namespace
}  // namespace pixo::e2e
