#include "startup/startup.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/dest_drive.h"
#include "startup/startup_test_machine.h"
#include "testing/run_to_exit.h"
#include "testing/set_options.h"
#include "testing/usage_text.h"

namespace pixo {
namespace {

const std::string& kUsage = kUsageText;

// The start-up machine, its pixo.def with an alias line.
class StartUpTest : public ::testing::Test {
 protected:
  int Start(std::vector<std::string> args) { return machine_.Start(std::move(args)); }

  StartUpMachine machine_{"*MAG=MLD.EXE /v\r\nTAMA,tama\r\n"};
  MemoryDos& dos_ = machine_.dos;
  std::unique_ptr<RunState>& rs_ = machine_.rs;
};

TEST_F(StartUpTest, RecordsTheDirectoriesAndReadsTheConfiguration) {
  dos_.SetEnv("TMP", "C:\\TEMP");
  EXPECT_EQ(Start({"-dD:\\PICS", "new\\*.mag"}), -1);
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(rs_->StartDir, "C:\\WORK");
  EXPECT_EQ(rs_->options.destination, "D:\\PICS");
  EXPECT_EQ(rs_->ProgramDir, "C:\\PIXO\\");
  EXPECT_EQ(rs_->TmpBase, "C:\\TEMP\\");
  EXPECT_EQ(rs_->WorkDir, "C:\\TEMP\\$pixo$");
  EXPECT_EQ(rs_->CurrentPath, "C:\\WORK\\NEW\\*.MAG");
  EXPECT_EQ(rs_->options.dest_drive, 4);
  EXPECT_EQ(rs_->PromptState, kPromptAnswered);
  EXPECT_EQ(rs_->LoaderCount, 1);
  EXPECT_EQ(rs_->AliasCount, 4);
}

TEST_F(StartUpTest, TheDestinationDefaultsToTheStartDirectory) {
  EXPECT_EQ(Start({"cat.mag"}), -1);
  EXPECT_EQ(rs_->options.destination, "C:\\WORK");
  EXPECT_EQ(rs_->options.dest_drive, 3);
}

TEST_F(StartUpTest, ResetsWhatAnEarlierRunLeft) {
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = "OLD"; });
  rs_->LoaderTable[50].ext = "OLD";
  SetOptions(*rs_, [&](RunOptions& o) { o.start_number = 9; });
  EXPECT_EQ(Start({"cat.mag"}), -1);
  EXPECT_FALSE(rs_->options.filer_mode);
  EXPECT_TRUE(rs_->options.author_filter.Empty());
  EXPECT_TRUE(rs_->LoaderTable[50].ext.Empty());
  EXPECT_EQ(rs_->options.start_number, 0);
}

TEST_F(StartUpTest, TheTemporaryBaseComesFromTmpThenPixotmp) {
  const struct {
    const char* tmp;  // nullptr: unset
    const char* pixotmp;
    const char* work_dir;
  } cases[] = {
      {"C:\\TEMP", nullptr, "C:\\TEMP\\$pixo$"},
      {"C:\\TEMP\\", nullptr, "C:\\TEMP\\$pixo$"},
      {"C:\\TEMP", "D:\\OTHER", "C:\\TEMP\\$pixo$"},
      {nullptr, "D:\\OTHER", "D:\\OTHER\\$pixo$"},
      {"", "D:\\OTHER\\", "D:\\OTHER\\$pixo$"},
      {nullptr, nullptr, "C:\\$pixo$"},  // the base the platform supplies
      {"", "", "\\$pixo$"},
      {"D:\\", nullptr, "D:\\$pixo$"},
      // A double-byte character whose second byte is 0x5C is no separator.
      {"C:\\\x95\x5c", nullptr, "C:\\\x95\x5c\\$pixo$"},
  };
  for (const auto& c : cases) {
    StartUpMachine machine;
    if (c.tmp) machine.dos.SetEnv("TMP", c.tmp);
    if (c.pixotmp) machine.dos.SetEnv("PIXOTMP", c.pixotmp);
    EXPECT_EQ(machine.Start({"cat.mag"}), -1);
    EXPECT_EQ(machine.rs->WorkDir, c.work_dir) << (c.tmp ? c.tmp : "(unset)");
  }
}

TEST_F(StartUpTest, WithoutAFileArgumentTheUsageIsShown) {
  const std::vector<std::vector<std::string>> cases = {{}, {"-f"}, {"-dD:\\PICS", "-a", "-c3"}};
  for (const auto& args : cases) {
    StartUpMachine machine;
    EXPECT_EQ(machine.Start(args), 0);
    EXPECT_EQ(machine.dos.StdOut(), kUsage);
  }
}

TEST_F(StartUpTest, QuestionMarkStopsBeforeAnythingElse) {
  // A left-over work directory stays, and the missing pixo.def is not seen.
  dos_.SetEnv("TMP", "C:\\TEMP");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\LEFT.MAG", "x");
  EXPECT_EQ(Start({"-?", "x.mag"}), 0);
  EXPECT_EQ(dos_.StdOut(), kUsage);
  EXPECT_TRUE(dos_.Exists("C:\\TEMP\\$PIXO$\\LEFT.MAG"));
}

TEST_F(StartUpTest, ALeftOverWorkDirectoryIsRemovedBeforeTheConfigurationIsRead) {
  dos_.SetEnv("TMP", "C:\\TEMP");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\ONE.MAG", "1");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\TWO.PI", "2");
  // Without pixo.def the run ends in ReadConfig, after the clean-up.
  dos_.DeleteFile("C:\\PIXO\\PIXO.DEF");
  EXPECT_EQ(Start({"x.mag"}), kExitConfig);
  EXPECT_FALSE(dos_.Exists("C:\\TEMP\\$PIXO$"));
  EXPECT_TRUE(dos_.IsDir("C:\\TEMP"));
}

// With no TMP and no PIXOTMP the platform supplies a private base; when it
// cannot, the run ends with status 5 before anything is touched.
TEST_F(StartUpTest, WithoutAPrivateTemporaryBaseTheRunEndsWithStatus5) {
  dos_.SetSuppliedTempBase("", "the private temporary directory /tmp/pixo-1000 is a symbolic link");
  dos_.AddFile("C:\\$PIXO$\\LEFT.MAG", "left over");
  EXPECT_EQ(Start({"x.mag"}), 5);
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr(),
            "pixo: the private temporary directory /tmp/pixo-1000 is a symbolic link; set TMP to a "
            "directory of your own\n");
  EXPECT_TRUE(dos_.Exists("C:\\$PIXO$\\LEFT.MAG"));
  EXPECT_FALSE(dos_.HoldsRunLock("C:\\$PIXO$.LCK"));

  // Given a base, the run takes it and never asks for the private one.
  dos_.SetEnv("TMP", "C:\\TEMP");
  dos_.AddDir("C:\\TEMP");
  auto rs = std::make_unique<RunState>(&dos_);
  EXPECT_EQ(RunToExit(*rs, StartUp), -1);
  EXPECT_EQ(rs->WorkDir, "C:\\TEMP\\$pixo$");
}

// A destination without a drive letter names no place to file into: the
// run ends with status 2 at start-up, whether or not any file would have
// been filed, before anything is cleaned, locked or made.
TEST_F(StartUpTest, ADestinationWithoutADriveEndsTheRunWithStatus2) {
  for (const char* dest : {"-dPICS", "-d\\PICS"}) {
    StartUpMachine machine;
    MemoryDos& dos = machine.dos;
    dos.AddFile("C:\\TEMP\\$PIXO$\\LEFT.MAG", "left over");
    dos.SetEnv("TMP", "C:\\TEMP");
    EXPECT_EQ(machine.Start({dest, "nothing.mag"}), kExitBadDestination) << dest;
    EXPECT_EQ(dos.StdOut(), "") << dest;
    EXPECT_EQ(dos.StdErr(), "pixo: the destination " + std::string(dest + 2) +
                                " has no drive letter; give it as -dD:\\DIR (the run ends with "
                                "status 2)\n");
    EXPECT_TRUE(dos.Exists("C:\\TEMP\\$PIXO$\\LEFT.MAG")) << dest;
    EXPECT_FALSE(dos.HoldsRunLock("C:\\TEMP\\$PIXO$.LCK")) << dest;
  }
}

// A destination (from -d or the start directory) or an etc directory name
// that would make targets longer than 79 bytes ends the run with status 3
// before anything is read or made: no clean-up, no lock, no configuration.
TEST_F(StartUpTest, TargetsThatWouldNotFitEndTheRunWithStatus3) {
  const std::string d57 = "D:\\" + std::string(54, 'P');
  struct Case {
    std::vector<std::string> args;
    std::string current;
    int status;
  };
  const Case cases[] = {
      {{"-d" + d57, "x.mag"}, "C:\\WORK", -1},  // 57 + \ + 8 + \ + 12 = 79
      {{"-d" + d57 + "Q", "x.mag"}, "C:\\WORK", 3},
      {{"-d" + d57, "-eMYDIRECTORY", "x.mag"}, "C:\\WORK", 3},  // etc name of 12 bytes
      {{"-d" + d57.substr(0, 53), "-eMYDIRECTORY", "x.mag"}, "C:\\WORK", -1},
      // The start directory, 59 bytes, is the destination without -d.
      {{"x.mag"}, "C:\\WWWWWWW1\\WWWWWWW2\\WWWWWWW3\\WWWWWWW4\\WWWWWWW5\\WWWWWWW6\\WW", 3},
      {{"-d" + d57 + "Q"}, "C:\\WORK", 0},  // no file named: the usage text
  };
  for (const Case& c : cases) {
    StartUpMachine machine;
    MemoryDos& dos = machine.dos;
    dos.SetCurrentDir(c.current);
    dos.AddFile("C:\\TEMP\\$PIXO$\\LEFT.MAG", "left over");
    dos.SetEnv("TMP", "C:\\TEMP");
    EXPECT_EQ(machine.Start(c.args), c.status) << c.args[0] << " in " << c.current;
    if (c.status == 3) {
      EXPECT_NE(dos.StdErr().find("leaves no room for the targets"), std::string::npos)
          << dos.StdErr();
      EXPECT_TRUE(dos.Exists("C:\\TEMP\\$PIXO$\\LEFT.MAG"));
      EXPECT_FALSE(dos.HoldsRunLock("C:\\TEMP\\$PIXO$.LCK"));
    }
  }
}

TEST(DestDriveNumberTest, CountsFromAInEitherCase) {
  EXPECT_EQ(DestDriveNumber("d:\\pics"), 4);
  EXPECT_EQ(DestDriveNumber("D:\\PICS"), 4);
  EXPECT_EQ(DestDriveNumber("a"), 1);
  EXPECT_EQ(DestDriveNumber("Z:"), 26);
  EXPECT_EQ(DestDriveNumber(""), 0);
}

}  // namespace
}  // namespace pixo
