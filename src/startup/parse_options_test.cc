#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/startup.h"
#include "testing/run_to_exit.h"

namespace pixo {
namespace {

TEST(ParseIntOrOneTest, DecimalTextsConvertAndOthersGiveOne) {
  const struct {
    const char* text;
    int16_t value;
  } cases[] = {{"7", 7},   {"0", 0},         {"0012", 12},       {"9999", 9999}, {"-5", -5},
               {"+3", 3},  {"32767", 32767}, {"-32768", -32768}, {"X", 1},       {"", 1},
               {"7X", 1},  {" 7", 1},        {"7 ", 1},          {"-", 1},       {"+", 1},
               {"+-3", 1}, {"32768", 1},     {"$1F", 1},         {"1.5", 1}};
  for (const auto& c : cases) EXPECT_EQ(ParseIntOrOne(c.text), c.value) << '"' << c.text << '"';
}

struct OptionsCase {
  std::vector<std::string> args;
  int16_t continue_no = 0;
  const char* dest_dir = "C:\\WORK";
  const char* etc_dir = "";
  const char* search_user = "";
  const char* current_path = "C:\\WORK";
  bool same_copy = false;
  bool filer = false;
  bool move = false;
  bool normal = false;
  bool debug = false;
};

class ParseOptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(ParseOptionsTest, FillsTheOptionFields) {
  const OptionsCase& c = GetParam();
  MemoryDos dos;
  dos.AddDir("C:\\WORK");
  dos.SetCurrentDir("C:\\WORK");
  dos.SetArgs(c.args);
  auto rs = std::make_unique<RunState>(&dos);
  rs->DestDir = "C:\\WORK";  // as StartUp leaves it before the options

  EXPECT_EQ(RunToExit(*rs, ParseOptions), -1);
  std::string args;
  for (const std::string& a : c.args) args += a + " ";
  EXPECT_EQ(rs->ContinueNo, c.continue_no) << args;
  EXPECT_EQ(rs->DestDir, c.dest_dir) << args;
  EXPECT_EQ(rs->EtcDirName, c.etc_dir) << args;
  EXPECT_EQ(rs->SearchUser, c.search_user) << args;
  EXPECT_EQ(rs->CurrentPath, c.current_path) << args;
  EXPECT_EQ(rs->SameCopy, c.same_copy) << args;
  EXPECT_EQ(rs->FilerMode, c.filer) << args;
  EXPECT_EQ(rs->MoveMode, c.move) << args;
  EXPECT_EQ(rs->AlwaysNormal, c.normal) << args;
  EXPECT_EQ(rs->DebugMode, c.debug) << args;
  EXPECT_EQ(dos.StdOut(), "") << args;
}

OptionsCase Case(std::vector<std::string> args) {
  OptionsCase c;
  c.args = std::move(args);
  return c;
}

template <typename F>
OptionsCase With(std::vector<std::string> args, F change) {
  OptionsCase c = Case(std::move(args));
  change(c);
  return c;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ParseOptionsTest,
    ::testing::Values(
        With({"-c7"}, [](OptionsCase& c) { c.continue_no = 7; }),
        With({"-cX"}, [](OptionsCase& c) { c.continue_no = 1; }),
        // Only characters 3 to 6 count.
        With({"/C123456"}, [](OptionsCase& c) { c.continue_no = 1234; }),
        With({"-dD:\\PICS"}, [](OptionsCase& c) { c.dest_dir = "D:\\PICS"; }),
        With({"/Dd:\\pics"}, [](OptionsCase& c) { c.dest_dir = "d:\\pics"; }),
        // A value option without its value is ignored.
        Case({"-d"}), Case({"-c"}), Case({"-"}), Case({"/"}),
        // A switch with more after it is no switch; other letters are ignored.
        Case({"-ax"}), Case({"-x"}), Case({"-xyz"}), Case({"-?x"}),
        With({"-eMYDIRECTORY.TXT"}, [](OptionsCase& c) { c.etc_dir = "MYDIRECTORY."; }),
        With({"-sABCDEFGHIJKLMNOPQR"}, [](OptionsCase& c) { c.search_user = "ABCDEFGHIJKLMNOP"; }),
        With({"-a", "/F", "-m", "/n", "-#"},
             [](OptionsCase& c) { c.same_copy = c.filer = c.move = c.normal = c.debug = true; }),
        With({"/A", "-f", "/M", "-N"},
             [](OptionsCase& c) { c.same_copy = c.filer = c.move = c.normal = true; }),
        // The last file argument wins, and is expanded to a full path.
        With({"a:\\new\\*.mag", "-f", "pics\\..\\cat"},
             [](OptionsCase& c) {
               c.current_path = "C:\\WORK\\CAT";
               c.filer = true;
             }),
        With({"a:\\new\\*.mag"}, [](OptionsCase& c) { c.current_path = "A:\\NEW\\*.MAG"; }),
        // An empty argument names nothing.
        With({"cat.mag", ""}, [](OptionsCase& c) { c.current_path = "C:\\WORK\\CAT.MAG"; })));

TEST(ParseOptionsUsageTest, QuestionMarkShowsTheUsageAndStops) {
  MemoryDos dos;
  dos.SetArgs({"-s", "/?", "x.mag", "-f"});
  auto rs = std::make_unique<RunState>(&dos);
  EXPECT_EQ(RunToExit(*rs, ParseOptions), 0);
  EXPECT_EQ(dos.StdOut().rfind("Picsort (pixo.exe) ver1.35", 0), 0u);
  EXPECT_TRUE(rs->CurrentPath.Empty());
  EXPECT_FALSE(rs->FilerMode);
}

// A pattern or -d that does not fit where the run keeps it is refused with
// status 3 and a line naming it, never cut into a shorter path (which
// names the parent, or a name without its extension).
TEST(ParseOptionsUsageTest, APathThatDoesNotFitEndsTheRunWithStatus3) {
  // Seven levels of eight bytes below C:\ make a 66-byte directory part.
  std::string dir66 = "C:\\";
  for (char c = '1'; c <= '7'; ++c) dir66 += std::string(7, 'A') + c + "\\";
  ASSERT_EQ(dir66.size(), 66u);
  const std::string dir67 = dir66.substr(0, 65) + "X\\";
  struct Case {
    std::vector<std::string> args;
    std::string current;
    int status;  // -1: returned
    std::string pattern;
  };
  const Case cases[] = {
      {{"C:\\" + std::string(100, 'A')}, "C:\\", 3, ""},
      {{dir67.substr(0, 66) + "XX\\*.MAG"}, "C:\\", 3, ""},            // directory part 68
      {{dir67 + "*.MAG"}, "C:\\", -1, dir67 + "*.MAG"},                // 67: fits
      {{dir66 + "12345678.MAG"}, "C:\\", -1, dir66 + "12345678.MAG"},  // 78 in all
      {{"AAAAAAA7\\XX\\*.MAG"}, dir66.substr(0, 57), 3, ""},           // 69 once expanded
      {{"-d" + std::string(80, 'D'), "X.MAG"}, "C:\\", 3, ""},
      {{"-d" + std::string(79, 'D'), "X.MAG"}, "C:\\", -1, "C:\\X.MAG"},
  };
  for (const Case& c : cases) {
    MemoryDos dos;
    dos.AddDir(dir66);
    dos.SetCurrentDir(c.current);
    dos.SetArgs(c.args);
    auto rs = std::make_unique<RunState>(&dos);
    EXPECT_EQ(RunToExit(*rs, ParseOptions), c.status) << c.args[0];
    if (c.status == 3) {
      EXPECT_EQ(dos.StdErr().rfind("pixo: the ", 0), 0u) << dos.StdErr();
      EXPECT_NE(dos.StdErr().find("more than the "), std::string::npos) << dos.StdErr();
    } else {
      EXPECT_EQ(rs->CurrentPath, c.pattern) << c.args[0];
      EXPECT_EQ(dos.StdErr(), "");
    }
  }
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// Arguments that do not do what they seem to get a diagnostic each; the
// fields are filled as without them.
TEST(ParseOptionsDiagnosticTest, SaysWhatAnArgumentReallyDoes) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const Case cases[] = {
      {{"-d", "D:\\SP", "C:\\NEW\\CAT.MAG"},
       "pixo: -d has nothing attached and is ignored; write its value in the same argument, as "
       "-dVALUE (-dD:\\PICS)\n"
       "pixo: 2 file arguments (D:\\SP ... C:\\NEW\\CAT.MAG): only the last is used; quote a "
       "pattern so that the shell does not expand it\n"},
      {{"/e", "A.MAG"},
       "pixo: /e has nothing attached and is ignored; write its value in the same argument, as "
       "/eVALUE (-dD:\\PICS)\n"},
      {{"-dD:\\SP", "A.MAG"}, ""},
      {{"-a", "-f", "A.MAG"}, ""},
  };
  for (const Case& c : cases) {
    MemoryDos dos;
    dos.AddDir("C:\\WORK");
    dos.SetCurrentDir("C:\\WORK");
    dos.SetArgs(c.args);
    auto rs = std::make_unique<RunState>(&dos);
    EXPECT_EQ(RunToExit(*rs, ParseOptions), -1);
    EXPECT_EQ(dos.StdErr(), c.err) << c.args[0];
    EXPECT_EQ(dos.StdOut(), "");
  }
}

}  // namespace
}  // namespace pixo
