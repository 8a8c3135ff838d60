// Filer mode on the host layer under a pseudo-terminal: a directory of
// images reviewed key by key with a loader program found on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

std::string Mag(const std::string& author) {
  return test_support::MagWithAuthor(author,
                                     {.end_mark = false, .pad = ' ', .size = 528, .fill = '\x11'});
}

class FilerE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixo(tmp_, "*MAG=VIEW.EXE\r\nTAMA,tama\r\n");
    tmp_.MakeDir("sorted");
    for (int i = 1; i <= 5; ++i) tmp_.Write(Picture(i), Mag("TAMA"));
    // The loader records the command line it was given, one line a run.
    std::string viewer =
        tmp_.Write("bin/VIEW.EXE", "#!/bin/sh\necho \"$@\" >> " + tmp_.Path("shown.log") + "\n");
    chmod(viewer.c_str(), 0755);
  }

  static std::string Picture(int i) { return "pics/P0" + std::to_string(i) + ".MAG"; }

  PtyResult Review(const std::vector<std::string>& keys) {
    RunOptions o;
    o.args = {"-f", "-dC:\\SORTED", "C:\\PICS\\*.MAG"};
    o.env = BaseEnv("C=" + tmp_.Path() + ",free=1048576",
                    {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\BIN;"}, {"PATH", "/usr/bin:/bin"}});
    o.cwd = tmp_.Path();
    return ExecuteInPty(program_, o, keys);
  }

  // The pictures the loader was asked to show, as their numbers (a name
  // P0n after a separator: the temporary directory's own name may hold
  // "P0" too).
  std::vector<int> Shown() {
    std::vector<int> shown;
    std::string log = tmp_.Read("shown.log");
    for (size_t at = log.find("P0"); at != std::string::npos; at = log.find("P0", at + 1)) {
      if (at > 0 && (log[at - 1] == '/' || log[at - 1] == '\\')) shown.push_back(log[at + 2] - '0');
    }
    return shown;
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(FilerE2eTest, ReviewsImagesKeyByKey) {
  // P01 copied, P02 passed, P03 deleted, help and back on P04 (over the
  // deleted P03) to P02, which is moved; then P04 again and quit.
  PtyResult r = Review({"y", "n", "d", "?", "b", "m", "q"});
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(r.mode_restored);
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2, 3, 4, 2, 4}));

  EXPECT_TRUE(tmp_.Exists("sorted/P01.MAG"));
  EXPECT_TRUE(tmp_.Exists("sorted/P02.MAG"));
  EXPECT_TRUE(tmp_.Exists(Picture(1)));
  EXPECT_FALSE(tmp_.Exists(Picture(2)));
  EXPECT_FALSE(tmp_.Exists(Picture(3)));
  EXPECT_TRUE(tmp_.Exists(Picture(4)));
  EXPECT_EQ(tmp_.Read("sorted/P01.MAG"), Mag("TAMA"));

  for (const char* expected :
       {"\x1b[2J", "\x1b[B\r\nC:\\PICS\\P01.MAG displayed", "C:\\SORTED Free 1048576 bytes ",
        "do you copy this file ? ([y]/n/b/d/m/?)", "file copying now!", "this file deleted!",
        "filer mode help message", "\x1b[B\x1b[Mend No.2"}) {
    EXPECT_NE(r.screen.find(expected), std::string::npos) << "missing: " << expected;
  }
}

TEST_F(FilerE2eTest, MissingLoaderEndsTheRunWithStatus1) {
  unlink(tmp_.Path("bin/VIEW.EXE").c_str());
  PtyResult r = Review({});
  EXPECT_EQ(r.status, 1) << r.screen;
  EXPECT_NE(r.screen.find("MAGloader is not found!"), std::string::npos) << r.screen;
  EXPECT_TRUE(r.mode_restored);
}

// A host program without a DOS extension is the loader SHOWIT.EXE: it gets
// the loader's arguments and the host path of the picture.
TEST_F(FilerE2eTest, AHostProgramServesAsTheLoaderOfItsDosName) {
  unlink(tmp_.Path("bin/VIEW.EXE").c_str());
  tmp_.Write("prog/pixo.def", "*MAG=SHOWIT.EXE -F\r\n");
  std::string showit =
      tmp_.Write("bin/showit", "#!/bin/sh\necho \"$@\" >> " + tmp_.Path("shown.log") + "\n");
  chmod(showit.c_str(), 0755);
  PtyResult r = Review({"q"});
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_EQ(tmp_.Read("shown.log"), "-F " + tmp_.Path("pics/P01.MAG") + "\n");
}

// A loader that is there but cannot be started: the screen goes on as
// after a viewer, and a diagnostic says that nothing was shown.
TEST_F(FilerE2eTest, ALoaderThatCannotStartIsReported) {
  tmp_.Write("bin/VIEW.EXE", "no program at all\n");
  PtyResult r = Review({"q"});
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_NE(r.screen.find("C:\\PICS\\P01.MAG displayed"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("pixo: the MAG viewer C:\\BIN\\VIEW.EXE (" + tmp_.Path("bin/VIEW.EXE") +
                          ") could not be started"),
            std::string::npos)
      << r.screen;
}

}  // namespace
}  // namespace pixo::e2e
