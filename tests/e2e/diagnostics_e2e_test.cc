// What pixo says on standard error when a run ends other than normally or
// leaves something out: the file or directory, and why. Standard output
// keeps exactly the program's own messages, and the status stays.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"
#include "testing/usage_text.h"

namespace pixo::e2e {
namespace {

std::string Mag(const std::string& author) {
  return test_support::MagWithAuthor(author, {.pad = ' ', .size = 600, .fill = '\x22'});
}

// "→" in Shift-JIS, as the copy line shows it in the C locale.
const std::string kArrow = " \x81\xa8 ";
// "転送先の空容量は最低64k必要です." (the destination needs at least 64k free)
const std::string kNeeds64k =
    "\x93\x5d\x91\x97\x90\xe6\x82\xcc\x8b\xf3\x97\x65\x97\xca\x82\xcd\x8d\xc5\x92\xe1"
    "64k\x95\x4b\x97\x76\x82\xc5\x82\xb7.\n";

std::string CopyLine(const std::string& from, const std::string& to) {
  return from + kArrow + to + "  600 bytes copying! \n";
}

// Drive C: is the temporary directory: pictures in C:\PICS (where the run
// starts), pixo and its pixo.def in C:\PROG, the shipped archivers in
// C:\TOOLS, the temporary base C:\TMP.
class DiagnosticsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n");
    tmp_.MakeDir("pics");
  }

  RunResult Run(std::vector<std::string> args, std::string drives = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv(drives.empty() ? "C=" + tmp_.Path() : drives,
                    {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;"}});
    o.cwd = tmp_.Path("pics");
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string program_;
};

// Every key word in the diagnostics, and nothing of pixo's own on standard output.
void ExpectSaid(const RunResult& r, const std::vector<std::string>& words) {
  for (const std::string& w : words)
    EXPECT_NE(r.err.find(w), std::string::npos) << w << "\n" << r.err;
  EXPECT_EQ(r.out.find("pixo:"), std::string::npos) << r.out;
}

TEST_F(DiagnosticsTest, AShortHeaderNamesTheFileAndTheRunGoesOn) {
  tmp_.Write("pics/A.MAG", Mag("tama"));
  tmp_.Write("pics/B.MAG", "");
  tmp_.Write("pics/C.MAG", Mag("tama"));
  RunResult r = Run({"-dC:\\SORTED", "*"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, CopyLine("C:\\PICS\\A.MAG", "C:\\SORTED\\tama\\A.MAG") +
                       CopyLine("C:\\PICS\\C.MAG", "C:\\SORTED\\tama\\C.MAG"));
  const std::string b = "C:\\PICS\\B.MAG (" + tmp_.Path("pics/B.MAG") + ")";
  ExpectSaid(r, {b + " is shorter than 128 bytes (0), so it has no image header; the file is left "
                     "as it is and the run goes on",
                 "summary: 2 copied", "1 failed (the first: " + b + ")"});
}

TEST_F(DiagnosticsTest, ARuntimeErrorSaysWhichFileAndWhy) {
  struct Case {
    std::string setup;  // "dir" or "unreadable"
    std::string why;
  };
  const Case cases[] = {{"dir", "is a directory"}, {"unreadable", "permission denied"}};
  for (const Case& c : cases) {
    if (c.setup == "unreadable" && geteuid() == 0) continue;  // root reads everything
    // A directory named as an argument is a collection: the pattern lists it.
    std::string name = c.setup == "dir" ? "X*.MAG" : "Y.MAG";
    if (c.setup == "dir") {
      tmp_.MakeDir("pics/X.MAG");
    } else {
      chmod(tmp_.Write("pics/Y.MAG", Mag("tama")).c_str(), 0);
    }
    RunResult r = Run({"-dC:\\SORTED", name});
    EXPECT_EQ(r.status, 5) << c.setup;
    EXPECT_EQ(r.out, "Runtime error 5 at ClassifyByAuthor/open\n") << c.setup;
    ExpectSaid(r, {"C:\\PICS\\" + std::string(c.setup == "dir" ? "X.MAG" : name),
                   "cannot be opened", c.why});
  }
}

TEST_F(DiagnosticsTest, APatternThatListsNothingSaysWhereItLooked) {
  struct Case {
    std::string pattern;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"C:\\NOPE\\*.MAG", {"no file matches C:\\NOPE\\*.MAG", "C:\\NOPE", "does not exist"}},
      {"Q:\\PICS\\*.MAG", {"no file matches Q:\\PICS\\*.MAG", "drive Q: is not mapped"}},
      {"C:\\PICS\\*.PI", {"no file matches C:\\PICS\\*.PI in C:\\PICS (" + tmp_.Path("pics")}},
  };
  for (const Case& c : cases) {
    RunResult r = Run({"-dC:\\SORTED", c.pattern});
    // A source directory or drive that is not there: 1; nothing to match: 0.
    EXPECT_EQ(r.status, c.pattern[0] == 'C' && c.pattern[3] == 'P' ? 0 : 1) << c.pattern;
    EXPECT_EQ(r.out, "") << c.pattern;
    ExpectSaid(r, c.words);
  }
}

TEST_F(DiagnosticsTest, TooLittleRoomSaysWhichDriveAndWhy) {
  tmp_.Write("pics/A.MAG", Mag("tama"));
  struct Case {
    std::vector<std::string> args;
    std::string drives;  // empty: C: alone
    std::string why;
  };
  const Case cases[] = {
      {{"-dE:\\X", "A.MAG"}, "", "drive E: is not mapped by PIXO_DRIVES"},
      {{"-dC:\\SORTED", "A.MAG"}, "C=" + tmp_.Path() + ",free=40960", "C: has 40,960 bytes free"},
  };
  for (const Case& c : cases) {
    RunResult r = Run(c.args, c.drives);
    EXPECT_EQ(r.status, 101) << c.why;
    EXPECT_EQ(r.out, kNeeds64k) << c.why;
    ExpectSaid(r, {c.why, "status 101"});
  }
  // Without PIXO_DRIVES only Z: (the host root) is there.
  RunOptions o;
  o.args = {"-dD:\\SORTED", "A.MAG"};
  o.env = {{"LC_ALL", "C"}};
  o.cwd = tmp_.Path("pics");
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, kNeeds64k);
  ExpectSaid(r, {"drive D: is not mapped by PIXO_DRIVES"});
}

TEST_F(DiagnosticsTest, ArgumentsThatDoNotMeanWhatTheySeemAreNamed) {
  // An unknown letter is ignored, with a line that says so.
  tmp_.Write("new/CAT.MAG", Mag("tama"));
  RunResult r = Run({"-x", "C:\\NEW\\CAT.MAG"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, CopyLine("C:\\NEW\\CAT.MAG", "C:\\PICS\\tama\\CAT.MAG"));
  ExpectSaid(r, {"-x is no option of pixo and is ignored"});

  // A value option alone, before another option: nothing to take.
  r = Run({"-e", "-a", "C:\\NEW\\CAT.MAG"});
  EXPECT_EQ(r.status, 0);
  ExpectSaid(r, {"-e has nothing attached and is ignored"});
}

TEST_F(DiagnosticsTest, ArchivesLeftWhereTheyAreSayWhy) {
  tmp_.Write("pics/DOCS.LZH", Lzh({{"README.DOC", "no picture here"}}));
  tmp_.Write("pics/BROKEN.LZH", std::string(200, 'x'));
  RunResult r = Run({"-dC:\\SORTED", "*.LZH"});
  EXPECT_EQ(r.status, 1) << r.err;  // archives not filed as asked
  ExpectSaid(r, {"C:\\PICS\\DOCS.LZH", "holds no image (no file .MAG, .PI after unpacking)",
                 "C:\\PICS\\BROKEN.LZH", "LHA.EXE could not unpack it (it ended with status",
                 "1 archive unpacked"});
  EXPECT_FALSE(tmp_.Exists("SORTED/etc"));

  // No archiver on the path: said once, with the directories tried.
  RunOptions o;
  o.args = {"-dC:\\SORTED", "*.LZH"};
  o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\PROG;"}});
  o.cwd = tmp_.Path("pics");
  r = Execute(program_, o);
  EXPECT_EQ(r.status, 1);  // filed, but not by the author of their images
  ExpectSaid(r, {"LHA.EXE was found in none of the directories tried (C:\\PROG\\",
                 "the current directory C:\\PICS", "filed under etc"});
  EXPECT_EQ(r.err.find("LHA.EXE was found"), r.err.rfind("LHA.EXE was found")) << "said once";
}

TEST_F(DiagnosticsTest, AnArchiveMetByAnotherPatternIsFiledUnderEtcAndSaysHowElse) {
  std::string lzh = Lzh({{"CAT.MAG", Mag("tama")}});
  tmp_.Write("pics/CATS.LZH", lzh);
  RunResult r = Run({"-dC:\\SORTED", "*.*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tmp_.Read("SORTED/etc/CATS.LZH"), lzh);
  ExpectSaid(r, {"C:\\PICS\\CATS.LZH", "LZH archive met by a pattern", "ending in .LZH"});
}

TEST_F(DiagnosticsTest, AViewerFoundNowhereNamesTheDirectoriesTried) {
  tmp_.Write("pics/A.MAG", Mag("tama"));
  RunResult r = Run({"-f", "A.MAG"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "MAGloader is not found!\n");
  ExpectSaid(r, {"VIEW.EXE, the viewer for .MAG files", "C:\\TOOLS\\", "the current directory"});
}

TEST_F(DiagnosticsTest, ABatchRunEndsWithASummary) {
  tmp_.Write("pics/A.MAG", Mag("tama"));
  tmp_.Write("pics/B.MAG", Mag("tama"));
  tmp_.Write("pics/C.MAG", Mag("kuro"));
  RunResult r = Run({"-dC:\\SORTED", "-stama", "*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "pixo: summary: 2 copied, 0 moved, 0 stayed, 0 not copied, 1 left out by -s, "
            "0 archives unpacked\n");
  r = Run({"-dC:\\SORTED", "-m", "*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err,
            "pixo: summary: 0 copied, 1 moved, 2 stayed, 0 not copied, 0 left out by -s, "
            "0 archives unpacked\n");
}

}  // namespace
}  // namespace pixo::e2e

namespace pixo::e2e {
namespace {

TEST_F(DiagnosticsTest, UnusableDriveSettingsEndTheRunBeforeAnythingHappens) {
  tmp_.Write("pics/A.MAG", Mag("tama"));
  const std::string c = "C=" + tmp_.Path();
  struct Case {
    std::string drives;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"garbage", {"PIXO_DRIVES entry \"garbage\": not understood"}},
      {c + ";D=/nonexistent/dir", {"\"D=/nonexistent/dir\"", "/nonexistent/dir does not exist"}},
      {c + ";D=" + tmp_.Path("pics/A.MAG"), {"is not a directory"}},
      {c + ";c=/tmp", {"\"c=/tmp\": drive C: is mapped twice"}},
      {c + ";\x1b]0;x\x07=/", {"\"\\x1B]0", "not understood"}},
  };
  for (const Case& k : cases) {
    RunResult r = Run({"-dC:\\SORTED", "*"}, k.drives);
    EXPECT_EQ(r.status, 78) << k.drives;
    EXPECT_EQ(r.out, "") << k.drives;
    ExpectSaid(r, k.words);
    ExpectSaid(r, {"nothing was done; mend PIXO_DRIVES"});
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "no raw escape";
    EXPECT_FALSE(tmp_.Exists("SORTED")) << k.drives;
    EXPECT_FALSE(tmp_.Exists("tmp/$pixo$.lck")) << k.drives;
  }
  // pixopath tells the same, escaped, and goes on with the rest of the map.
  RunOptions o;
  o.args = {"-w", tmp_.Path("pics")};
  o.env = BaseEnv(c + ";\x1b[2J");
  RunResult r = Execute("pixopath", o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "C:\\PICS\n");
  EXPECT_NE(r.err.find("pixopath: PIXO_DRIVES entry \"\\x1B[2J\": not understood"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace pixo::e2e

namespace pixo::e2e {
namespace {

// xx_XX.UTF-8 is a locale that no machine has installed: its name alone
// says UTF-8.
TEST_F(DiagnosticsTest, TheLocaleNameDecidesUtf8AndPixoDefReadsAsEditorsWriteIt) {
  // Tama and はなこ are grouped by a pixo.def in UTF-8 with LF line ends.
  tmp_.Write("prog/pixo.def",
             "*MAG=VIEW.EXE\nCATS,Tama,neko\n\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\xe7\xb5\x84,"
             "\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\n\xe2\x98\x83,snowman\n");
  tmp_.Write("pics/TAMA.MAG", Mag("Tama"));
  tmp_.Write("pics/\xe3\x81\xaf\xe3\x81\xaa.MAG", Mag("\x82\xcd\x82\xc8\x82\xb1"));  // はな.MAG
  RunOptions o;
  o.args = {"-dC:\\SORTED", "C:\\PICS\\*"};
  o.env = {{"PIXO_DRIVES", "C=" + tmp_.Path()}, {"TMP", "C:\\TMP"}, {"LANG", "xx_XX.UTF-8"}};
  o.cwd = tmp_.Path("pics");
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(
      r.out,
      "C:\\PICS\\TAMA.MAG \xe2\x86\x92 C:\\SORTED\\CATS\\TAMA.MAG  600 bytes copying! \n"
      "C:\\PICS\\\xe3\x81\xaf\xe3\x81\xaa.MAG \xe2\x86\x92 C:\\SORTED\\\xe3\x81\xaf\xe3\x81\xaa"
      "\xe3\x81\x93\xe7\xb5\x84\\\xe3\x81\xaf\xe3\x81\xaa.MAG  600 bytes copying! \n");
  ExpectSaid(r, {"pixo.def (", "line 4 holds a character with no Shift-JIS form"});
  EXPECT_TRUE(tmp_.Exists("SORTED/CATS/TAMA.MAG"));

  // A UTF-8 argument matches the file of that name.
  o.args = {"-dC:\\ONE", "C:\\PICS\\\xe3\x81\xaf\xe3\x81\xaa.MAG"};
  r = Execute(program_, o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("C:\\ONE\\\xe3\x81\xaf\xe3\x81\xaa"), std::string::npos) << r.out;
}

TEST_F(DiagnosticsTest, HostPathsInDiagnosticsReachNoTerminalAsControls) {
  const std::string odd =
      "x\x1b[2J\xc2\x9b"
      "y";
  tmp_.MakeDir(odd);
  RunOptions o;
  o.args = {"-dC:\\SORTED", "D:\\*.PI"};
  o.env = {{"PIXO_DRIVES", "C=" + tmp_.Path() + ";D=" + tmp_.Path(odd)},
           {"TMP", "C:\\TMP"},
           {"LANG", "xx_XX.UTF-8"}};
  o.cwd = tmp_.Path("pics");
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  ExpectSaid(r, {"no file matches D:\\*.PI in D:\\"});
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pixo::e2e
