// pixopath both ways under a drive map.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "harness.h"

namespace pixo::e2e {
namespace {

class PixopathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("pics/cat.mag", "c");
    tmp_.Write("pics/\xe7\x8c\xab.mag", "n");  // "cat" in kanji, UTF-8
    tmp_.Write("pics/Portrait of a Cat.jpeg", "p");
    mkfifo(tmp_.Path("pics/fifo").c_str(), 0644);
  }
  RunResult Pixopath(const std::string& flag, const std::string& path,
                     const std::string& locale = "C.UTF-8") {
    RunOptions o;
    o.args = {flag, path};
    o.env = BaseEnv("C=" + tmp_.Path() + ";D=" + tmp_.Path("pics"), {{"LC_ALL", locale}});
    o.cwd = tmp_.Path("pics");
    return Execute("pixopath", o);
  }
  TempDir tmp_;
};

TEST_F(PixopathTest, HostPathsGiveTheirDosPaths) {
  struct Case {
    std::string host, dos;
  } cases[] = {
      {"cat.mag", "D:\\CAT.MAG"},                          // relative to the working directory
      {tmp_.Path(), "C:\\"},                               // a drive root
      {tmp_.Path("pics/../pics/cat.mag"), "D:\\CAT.MAG"},  // the deepest drive wins
      {"\xe7\x8c\xab.mag", "D:\\\xe7\x8c\xab.MAG"},  // Japanese, shown in the terminal's UTF-8
      {"new/sub", "D:\\NEW\\SUB"},                   // not there yet: as it would be made
      {"/etc", "Z:\\ETC"},                           // the host root is Z:
  };
  for (const Case& c : cases) {
    RunResult r = Pixopath("-w", c.host);
    EXPECT_EQ(r.status, 0) << c.host << ": " << r.err;
    EXPECT_EQ(r.out, c.dos + "\n") << c.host;
  }
  // Under the C locale the Shift-JIS bytes stand as they are.
  EXPECT_EQ(Pixopath("-w", "\xe7\x8c\xab.mag", "C").out, "D:\\\x94\x4c.MAG\n");
  // A long name shows its mangled short name, which leads back to it.
  RunResult longname = Pixopath("-w", "Portrait of a Cat.jpeg");
  EXPECT_EQ(longname.out.substr(0, 8), "D:\\PORT~");
  std::string dos = longname.out.substr(0, longname.out.size() - 1);
  EXPECT_EQ(Pixopath("-u", dos).out, tmp_.Path("pics/Portrait of a Cat.jpeg") + "\n");
}

TEST_F(PixopathTest, DosPathsGiveTheirHostPaths) {
  struct Case {
    std::string dos, host;
  } cases[] = {
      {"C:\\PICS\\CAT.MAG", tmp_.Path("pics/cat.mag")},
      {"c:/pics/Cat.Mag", tmp_.Path("pics/cat.mag")},
      {"CAT.MAG", tmp_.Path("pics/cat.mag")},  // the current drive and directory
      {"D:\\\xe7\x8c\xab.MAG", tmp_.Path("pics/\xe7\x8c\xab.mag")},
      {"D:\\NEW.MAG", tmp_.Path("pics/NEW.MAG")},  // a missing last name: where it would be
      {"C:\\", tmp_.Path()},
  };
  for (const Case& c : cases) {
    RunResult r = Pixopath("-u", c.dos);
    EXPECT_EQ(r.status, 0) << c.dos << ": " << r.err;
    EXPECT_EQ(r.out, c.host + "\n") << c.dos;
  }
}

TEST_F(PixopathTest, PathsThatDoNotResolveFailWithAMessage) {
  struct Case {
    std::string flag, path, message;
  } cases[] = {
      {"-u", "Q:\\X", "pixopath: Q:\\X is on a drive that PIXO_DRIVES does not map\n"},
      {"-u", "C:\\NONE\\X", "pixopath: C:\\NONE\\X does not resolve"},
      {"-u", "C:\\A+B", "pixopath: C:\\A+B does not resolve"},
      {"-w", "fifo", "pixopath: fifo has no DOS name\n"},
      {"-w", "a long new name", "pixopath: a long new name has no DOS name\n"},
  };
  for (const Case& c : cases) {
    RunResult r = Pixopath(c.flag, c.path);
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, "") << c.path;
    EXPECT_EQ(r.err.substr(0, c.message.size()), c.message) << c.path;
  }
  RunOptions o;
  o.args = {"-w", "/etc"};
  o.env = BaseEnv("C=" + tmp_.Path() + ";Z=" + tmp_.Path("pics"));
  RunResult outside = Execute("pixopath", o);
  EXPECT_EQ(outside.status, 1);
  EXPECT_EQ(outside.err, "pixopath: /etc is on no drive of PIXO_DRIVES\n");
}

TEST_F(PixopathTest, HelpAndWrongUsage) {
  RunOptions o;
  o.args = {"--help"};
  RunResult help = Execute("pixopath", o);
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.substr(0, 33), "Usage: pixopath -w HOSTPATH   the");
  o.args = {"-x", "y"};
  RunResult wrong = Execute("pixopath", o);
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.err, help.out);
}

// The UTF-8 form of CSI in a host name never reaches the terminal as it
// is, whatever the locale: a terminal behind LC_ALL=C is most often UTF-8.
TEST_F(PixopathTest, C1ControlsInHostNamesAreEscapedInEveryLocale) {
  tmp_.MakeDir(
      "pics/a\xc2\x9b"
      "2Jb");
  for (const char* locale : {"C", "C.UTF-8"}) {
    RunResult dos = Pixopath("-w",
                             "a\xc2\x9b"
                             "2Jb",
                             locale);
    ASSERT_EQ(dos.status, 0) << locale << ": " << dos.err;
    RunResult host = Pixopath("-u", dos.out.substr(0, dos.out.size() - 1), locale);
    EXPECT_EQ(host.status, 0) << locale << ": " << host.err;
    EXPECT_EQ(host.out, tmp_.Path("pics/a") + "\\xC2\\x9B2Jb\n") << locale;
  }
}

}  // namespace
}  // namespace pixo::e2e
