// --help and --version on the host layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "testing/usage_text.h"

namespace pixo::e2e {
namespace {

class HelpTest : public ::testing::Test {
 protected:
  void SetUp() override { program_ = InstallProgram("pixo", tmp_.Path("prog")); }

  RunResult Run(std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path());
    o.cwd = tmp_.Path();
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(HelpTest, HelpTellsEverythingAndNamesThePixoDefInUse) {
  RunResult r = Run({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  for (const std::string& part : std::vector<std::string>{
           "usage  : pixo.exe [{-|/}option] fname[.mag]\n",
           " -a ",
           " -c[no.] ",
           " -d[dir] ",
           " -e[dir] ",
           " -f ",
           " -m ",
           " -n ",
           " -s[user] ",
           " -# ",
           " -? ",
           " --dry-run ",
           " -q ",
           " -r ",
           " --recursive ",
           " --quiet ",
           "  64 ",
           " --help ",
           " --version ",
           "filer keys:",
           " y, Enter ",
           " q, Ctrl-C ",
           "PIXO_DRIVES='C=",
           "exit status:",
           "\n  0    ",
           "\n  1    ",
           "\n  2    ",
           "\n  3    ",
           "\n  5    ",
           "\n  78   ",
           "\n  101  ",
           "\n  103  ",
           "\n  N    ",
           "pixo.def: C:\\PROG\\pixo.def (" + tmp_.Path("prog/pixo.def") + ") (not there)\n"}) {
    EXPECT_NE(r.out.find(part), std::string::npos) << part << "\n" << r.out;
  }
  // Ahead of a file argument, and once pixo.def is there.
  tmp_.Write("prog/pixo.def", "*MAG=VIEW.EXE\r\n");
  r = Run({"--help", "C:\\X.MAG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("pixo.def: C:\\PROG\\pixo.def (" + tmp_.Path("prog/pixo.def") + ")\n"),
            std::string::npos)
      << r.out;
}

TEST_F(HelpTest, VersionNamesTheVersionAndThePixoDef) {
  tmp_.Write("prog/pixo.def", "*MAG=VIEW.EXE\r\n");
  RunResult r = Run({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Picsort (pixo.exe) ver1.35\npixo.def: C:\\PROG\\pixo.def (" +
                       tmp_.Path("prog/pixo.def") + ")\n");
}

TEST_F(HelpTest, TheShortUsageTextStaysAsItWas) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"-?"}, {"-f"}}) {
    RunResult r = Run(args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, kUsageText);
  }
}

}  // namespace
}  // namespace pixo::e2e
