#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/startup.h"
#include "testing/run_to_exit.h"

namespace pixo {
namespace {

// The command line read as StartUp reads it, started in C:\WORK.
void ParseInWork(RunState& rs) {
  ParseOptions(rs, "C:\\WORK");
}

// Started in the current directory of the machine.
void ParseInCurrentDir(RunState& rs) {
  Text255 current;
  ASSERT_EQ(rs.dos->GetCurrentDir(0, &current), kDosOk);
  ParseOptions(rs, current);
}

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
  const char* etc_dir = "etc";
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
  EXPECT_EQ(RunToExit(*rs, ParseInWork), -1);
  std::string args;
  for (const std::string& a : c.args) args += a + " ";
  EXPECT_EQ(rs->options.start_number, c.continue_no) << args;
  EXPECT_EQ(rs->options.destination, c.dest_dir) << args;
  EXPECT_EQ(rs->options.etc_dir_name, c.etc_dir) << args;
  EXPECT_EQ(rs->options.author_filter, c.search_user) << args;
  EXPECT_EQ(rs->CurrentPath, c.current_path) << args;
  EXPECT_EQ(rs->options.copy_companions, c.same_copy) << args;
  EXPECT_EQ(rs->options.filer_mode, c.filer) << args;
  EXPECT_EQ(rs->options.move, c.move) << args;
  EXPECT_EQ(rs->options.file_by_author, c.normal) << args;
  EXPECT_EQ(rs->options.debug, c.debug) << args;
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
        // The first file argument is the pattern, expanded to a full path.
        With({"pics\\..\\cat", "-f", "a:\\new\\*.mag"},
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
  EXPECT_EQ(RunToExit(*rs, ParseInCurrentDir), 0);
  EXPECT_EQ(dos.StdOut().rfind("Picsort (pixo.exe) ver1.35", 0), 0u);
  EXPECT_TRUE(rs->CurrentPath.Empty());
  EXPECT_FALSE(rs->options.filer_mode);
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
    EXPECT_EQ(RunToExit(*rs, ParseInCurrentDir), c.status) << c.args[0];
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
      {{"-x", "C:\\NEW\\CAT.MAG"},
       "pixo: -x is no option of pixo and is ignored (pixo --help lists the options)\n"},
      {{"-ax", "/"},
       "pixo: -ax is no option of pixo and is ignored (pixo --help lists the options)\n"
       "pixo: / is no option of pixo and is ignored (pixo --help lists the options)\n"},
      {{"-d", "-a"},
       "pixo: -d has nothing attached and is ignored; write its value in the same argument, as "
       "-dVALUE (-dD:\\PICS)\n"},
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
    EXPECT_EQ(RunToExit(*rs, ParseInCurrentDir), -1);
    EXPECT_EQ(dos.StdErr(), c.err) << c.args[0];
    EXPECT_EQ(dos.StdOut(), "");
  }
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// The command line beyond the one pattern: file arguments in their order,
// host paths through a drive of their own, -d and the next word, the
// switches of the collection, and the etc name that must stay below the
// destination.
TEST(CommandLineTest, FileArgumentsHostPathsAndTheNewSwitches) {
  struct Case {
    std::vector<std::string> args;
    int status;  // -1: returned
    std::vector<std::string> files;
    std::string dest;
    std::string err_has;  // empty: nothing on standard error
    bool recursive, quiet;
  };
  auto row = [](std::vector<std::string> args, int status, std::vector<std::string> files,
                std::string dest = "C:\\WORK", std::string err_has = "", bool recursive = false,
                bool quiet = false) {
    return Case{std::move(args), status, std::move(files), std::move(dest), std::move(err_has),
                recursive,       quiet};
  };
  const Case cases[] = {
      row({"a.mag", "b*.pi", "D:\\X"}, -1, {"C:\\WORK\\A.MAG", "C:\\WORK\\B*.PI", "D:\\X"}),
      row({"--", "-x.mag", "--dryrun"}, -1, {"C:\\WORK\\-X.MAG", "C:\\WORK\\--DRYRUN"}),
      row({"-r", "/Q", "x"}, -1, {"C:\\WORK\\X"}, "C:\\WORK", "", true, true),
      row({"--recursive", "--quiet", "x"}, -1, {"C:\\WORK\\X"}, "C:\\WORK", "", true, true),
      // -d takes the next word when nothing is attached and it is no option.
      row({"-d", "D:\\SP", "x"}, -1, {"C:\\WORK\\X"}, "D:\\SP"),
      row({"/d", "D:\\SP"}, -1, {}, "D:\\SP"),
      // A plain word is a host path, the user's letter case kept.
      row({"-d", "Sorted", "x"}, -1, {"C:\\WORK\\X"}, "Z:\\Sorted"),
      row({"-d", "D:SP", "x"}, -1, {"C:\\WORK\\X"}, "D:SP"),
      row({"-d", "-f", "x"}, -1, {"C:\\WORK\\X"}, "C:\\WORK", "-d has nothing attached"),
      // Host paths: a drive of its own at the directory that holds the last
      // part, the highest free letter; the same directory the same drive.
      row({"messy/*.far", "messy/Summer*.MAG", "/home/me/messy"}, -1,
          {"Z:\\*.FAR", "Z:\\SUMMER*.MAG", "Y:\\MESSY"}),
      // Without a `/` an argument is a DOS path.
      row({"messy/old", "messy/", "messy"}, -1, {"Z:\\OLD", "Y:\\MESSY", "C:\\WORK\\MESSY"}),
      row({"-d", "messy/sorted", "x"}, -1, {"C:\\WORK\\X"}, "Z:\\sorted"),
      row({"-dmessy/old/", "x"}, -1, {"C:\\WORK\\X"}, "Z:\\old"),
      row({"/f", "x"}, -1, {"C:\\WORK\\X"}),     // stays an option
      row({"/messy", "/f"}, -1, {"Z:\\MESSY"}),  // names a host entry
      row({"nothere/*.MAG", "x"}, -1, {"C:\\WORK\\X"}, "C:\\WORK",
          "nothere/*.MAG cannot be reached"),
      row({"messy/a long name"}, -1, {}, "C:\\WORK", "is no DOS name"),
      row({"-d", "messy/a long name", "x"}, 3, {}, "C:\\WORK", "nothing was done"),
      // The etc directory is one plain name below the destination.
      row({"-e..\\..\\X", "x"}, 3, {}, "C:\\WORK", "the etc directory ..\\..\\X is no plain"),
      row({"-eC:X", "x"}, 3, {}, "C:\\WORK", "no plain directory name"),
      row({"-e..", "x"}, 3, {}, "C:\\WORK", "no plain directory name"),
      row({"-eA/B", "x"}, 3, {}, "C:\\WORK", "no plain directory name"),
      row({"-eOTHER.DIR", "x"}, -1, {"C:\\WORK\\X"}),
  };
  for (const Case& c : cases) {
    std::string args;
    for (const std::string& a : c.args) args += a + " ";
    MemoryDos dos;
    dos.AddDir("C:\\WORK");
    dos.AddDir("C:\\MESSY\\OLD");
    dos.SetCurrentDir("C:\\WORK");
    dos.AddDir("C:\\HOME");
    dos.AddHostDir("/home/me", "C:\\HOME");
    dos.AddHostDir("/", "C:\\");
    dos.AddHostDir("/home/me/messy", "C:\\MESSY");
    dos.AddHostDir("/home/me/messy/old", "C:\\MESSY\\OLD");
    dos.SetHostWorkingDir("/home/me");
    dos.SetArgs(c.args);
    auto rs = std::make_unique<RunState>(&dos);
    EXPECT_EQ(RunToExit(*rs, ParseInWork), c.status) << args;
    if (c.err_has.empty()) {
      EXPECT_EQ(dos.StdErr(), "") << args;
    } else {
      EXPECT_NE(dos.StdErr().find(c.err_has), std::string::npos) << args << dos.StdErr();
    }
    if (c.status != -1) continue;
    std::vector<std::string> files;
    for (const PathText& f : rs->options.file_arguments) files.emplace_back(f.View());
    EXPECT_EQ(files, c.files) << args;
    EXPECT_TRUE(rs->options.named_a_file || c.files.empty()) << args;
    EXPECT_EQ(rs->options.destination, c.dest) << args;
    EXPECT_EQ(rs->options.recursive, c.recursive) << args;
    EXPECT_EQ(rs->options.quiet, c.quiet) << args;
  }
}

}  // namespace
}  // namespace pixo
