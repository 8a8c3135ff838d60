#include "platform/host_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

class TailToArgsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ + "/a/new");
    std::filesystem::create_directories(dir_ + "/c/temp/$pixo$");
    fs_.drives.Parse(("A=" + dir_ + "/a;C=" + dir_ + "/c").c_str());
  }
  test_support::TempDir tmp_;
  std::string dir_ = tmp_.Path();
  HostFs fs_;
};

TEST_F(TailToArgsTest, DrivePathsBecomeHostPaths) {
  std::vector<std::string> args =
      TailToArgs(fs_, "e -n2 A:\\NEW\\CAT.LZH C:\\TEMP\\$pixo$\\", false);
  EXPECT_EQ(args, (std::vector<std::string>{"e", "-n2", dir_ + "/a/new/CAT.LZH",
                                            dir_ + "/c/temp/$pixo$/"}));
}

// The redirection behind a path is an argument of its own, since a host
// name may hold a '>' of its own; other words stay whole.
TEST_F(TailToArgsTest, RedirectionBehindAPathIsAnArgumentOfItsOwn) {
  std::vector<std::string> args =
      TailToArgs(fs_, "e  C:\\TEMP\\$PIXO$\\ A:\\NEW\\CAT.ZIP>null", false);
  EXPECT_EQ(args, (std::vector<std::string>{"e", dir_ + "/c/temp/$pixo$/", dir_ + "/a/new/CAT.ZIP",
                                            ">null"}));
  EXPECT_EQ(TailToArgs(fs_, "/v>x", false), std::vector<std::string>{"/v>x"});
}

TEST_F(TailToArgsTest, OtherWordsAreConvertedToTheLocale) {
  // Q: is no mapped drive; the second word is Shift-JIS for "cat".
  EXPECT_EQ(TailToArgs(fs_, "Q:\\X \x94\x4c a:", true),
            (std::vector<std::string>{"Q:\\X", "\xe7\x8c\xab", dir_ + "/a"}));
  EXPECT_EQ(TailToArgs(fs_, "   ", true), std::vector<std::string>{});
}

// A DOS program name that names nothing runs the host program of its base
// name in the same directory: how a host viewer or archiver without a DOS
// extension serves as one.
TEST(RunHostProgramTest, AMissingDosProgramRunsTheHostProgramOfItsName) {
  constexpr HostNamesake kYes = HostNamesake::kYes;
  struct Case {
    const char* what;
    std::vector<std::string> programs;  // in C:\BIN; a leading '-' for no execute bit
    const char* dos_program;
    HostNamesake namesake;
    int code;
    const char* ran;  // the host program that ran, "" for none
  };
  const Case cases[] = {
      {".EXE", {"showit"}, "C:\\BIN\\SHOWIT.EXE", kYes, kDosOk, "showit"},
      {"not asked for", {"showit"}, "C:\\BIN\\SHOWIT.EXE", HostNamesake::kNo, kDosFileNotFound, ""},
      {".COM in lower case", {"feh"}, "c:\\bin\\feh.com", kYes, kDosOk, "feh"},
      {".BAT, mixed case on the host", {"Chafa"}, "C:\\BIN\\CHAFA.BAT", kYes, kDosOk, "Chafa"},
      {"lower case first", {"CHAFA", "chafa"}, "C:\\BIN\\CHAFA.EXE", kYes, kDosOk, "chafa"},
      {"the DOS program itself first",
       {"VIEW.EXE", "view"},
       "C:\\BIN\\VIEW.EXE",
       kYes,
       kDosOk,
       "VIEW.EXE"},
      {"no execute bit", {"-view"}, "C:\\BIN\\VIEW.EXE", kYes, kDosFileNotFound, ""},
      {"no program extension", {"view"}, "C:\\BIN\\VIEW.DOC", kYes, kDosFileNotFound, ""},
      {"another name", {"viewer"}, "C:\\BIN\\VIEW.EXE", kYes, kDosFileNotFound, ""},
  };
  for (const Case& c : cases) {
    const test_support::TempDir tmp;
    const std::string dir = tmp.Path();
    std::filesystem::create_directories(dir + "/bin");
    for (std::string name : c.programs) {
      const bool runnable = name[0] != '-';
      if (!runnable) name = name.substr(1);
      const std::string path = dir + "/bin/" + name;
      std::ofstream(path) << "#!/bin/sh\necho \"$0 $*\" > " << dir << "/ran\n";
      chmod(path.c_str(), runnable ? 0755 : 0644);
    }
    HostFs fs;
    fs.drives.Parse(("C=" + dir).c_str());
    EXPECT_EQ(RunHostProgram(fs, c.dos_program, " C:\\BIN\\", false, c.namesake), c.code) << c.what;
    std::stringstream ran;
    ran << std::ifstream(dir + "/ran").rdbuf();
    const std::string expected =
        *c.ran ? dir + "/bin/" + c.ran + " " + dir + "/bin/\n" : std::string();
    EXPECT_EQ(ran.str(), expected) << c.what;
  }
}

}  // namespace
}  // namespace pixo
