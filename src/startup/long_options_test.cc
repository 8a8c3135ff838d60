#include "startup/long_options.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/startup.h"
#include "testing/run_to_exit.h"

namespace pixo {
namespace {

TEST(LongOptionsTest, TheNearestKnownOptionIsNamed) {
  const struct {
    const char* given;
    const char* nearest;
  } cases[] = {
      {"--dryrun", "--dry-run"},    {"--dry_run", "--dry-run"}, {"--verbose", "--version"},
      {"--recurse", "--recursive"}, {"--quite", "--quiet"},     {"--HELP", "--help"},
      {"--versions", "--version"},
  };
  for (const auto& c : cases) EXPECT_EQ(NearestLongOption(c.given), c.nearest) << c.given;
}

// An unknown long option ends the run before anything is read, made or
// cleaned: a work directory left by an earlier run is still there.
TEST(LongOptionsTest, AnUnknownLongOptionDoesNothingAndEndsWith64) {
  struct Case {
    std::vector<std::string> args;
    int status;  // what StartUp ends with; -1: it returned
    std::string err;
  };
  const Case cases[] = {
      {{"--dryrun", "-dD:\\T", "C:\\*.MAG"},
       64,
       "pixo: unknown option --dryrun (did you mean --dry-run?); nothing was done (pixo --help "
       "lists the options)\n"},
      {{"C:\\*.MAG", "--verbose"},
       64,
       "pixo: unknown option --verbose (did you mean --version?); nothing was done (pixo --help "
       "lists the options)\n"},
      // After "--" every argument is a file.
      {{"--", "--verbose"}, -1, ""},
  };
  for (const Case& c : cases) {
    MemoryDos dos;
    dos.SetCurrentDir("C:\\");
    dos.SetEnv("TMP", "C:\\TMP");
    dos.AddFile("C:\\TMP\\$PIXO$\\LEFT.MAG", "x");
    dos.AddFile("C:\\PIXO\\pixo.def", "*MAG=VIEW.EXE\r\n");
    dos.SetArgs(c.args);
    auto rs = std::make_unique<RunState>(&dos);
    EXPECT_EQ(RunToExit(*rs, StartUp), c.status) << c.args[0];
    EXPECT_EQ(dos.StdErr(), c.err) << c.args[0];
    EXPECT_EQ(dos.Exists("C:\\TMP\\$PIXO$\\LEFT.MAG"), c.status == 64) << c.args[0];
    if (c.status == 64) {
      EXPECT_EQ(dos.StdOut(), "");
    }
  }
}

}  // namespace
}  // namespace pixo
