// The host layer on real directories, driven through the dosprobe helper:
// names, attributes, date-times, free space, the environment, program runs
// and the console.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utime.h>

#include <ctime>
#include <string>
#include <vector>

#include "harness.h"

namespace pixo::e2e {
namespace {

// One command of a probe run and the lines it prints (see dosprobe.cc):
// mostly the service's code, with what the command reads after it.
struct Step {
  std::vector<std::string> command;
  std::vector<std::string> says;
};

std::vector<std::string> ArgsOf(const std::vector<Step>& steps) {
  std::vector<std::string> args;
  for (const Step& step : steps) args.insert(args.end(), step.command.begin(), step.command.end());
  return args;
}

// Checks what a run of ArgsOf(steps) printed, step by step, so that a
// failure names the command whose answer differs.
void ExpectSaid(const std::string& out, const std::vector<Step>& steps) {
  size_t at = 0;
  for (const Step& step : steps) {
    std::string command;
    for (const std::string& word : step.command) command += (command.empty() ? "" : " ") + word;
    for (const std::string& line : step.says) {
      size_t end = out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << command << ": no answer in\n" << out;
      EXPECT_EQ(out.substr(at, end - at), line) << command;
      at = end + 1;
    }
  }
  EXPECT_EQ(out.substr(at), "") << "more than the steps say";
}

class HostLayerTest : public ::testing::Test {
 protected:
  // Runs dosprobe with drive C: on the temporary directory, from its root.
  RunResult Probe(std::vector<std::string> args, std::map<std::string, std::string> extra = {},
                  std::optional<std::string> input = std::nullopt) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), std::move(extra));
    o.cwd = tmp_.Path();
    o.stdin_bytes = std::move(input);
    RunResult r = Execute("dosprobe", o);
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  // Runs the steps in one probe and checks what each said.
  void ExpectSteps(const std::vector<Step>& steps, std::map<std::string, std::string> extra = {}) {
    ExpectSaid(Probe(ArgsOf(steps), std::move(extra)).out, steps);
  }
  // Runs a shell script with drive C: on the temporary directory, from its
  // root, for the cases that signal a probe while it works.
  RunResult Shell(const std::string& script) {
    RunOptions o;
    o.args = {"-c", script};
    o.env = BaseEnv("C=" + tmp_.Path(), {{"PATH", "/usr/bin:/bin"}});
    o.cwd = tmp_.Path();
    return Execute("/bin/sh", o);
  }
  // The line of a listing that describes name, empty when there is none.
  static std::string HitOf(const std::string& listing, const std::string& name) {
    size_t at = 0;
    while (at < listing.size()) {
      size_t end = listing.find('\n', at);
      std::string line = listing.substr(at, end - at);
      if (line.rfind(name + " ", 0) == 0) return line;
      at = end + 1;
    }
    return {};
  }
  TempDir tmp_;
};

TEST_F(HostLayerTest, LowerCaseHostFileOpensByItsUpperCaseName) {
  tmp_.Write("pics/readme.txt", "hello");
  EXPECT_EQ(Probe({"cat", "C:\\PICS\\README.TXT", "cat", "pics\\Readme.Txt"}).out,
            "0\nhello\n0\nhello\n");
}

TEST_F(HostLayerTest, CaseTwinsGetOnePlainNameAndOneMangledName) {
  tmp_.Write("cat.mag", "lower");
  tmp_.Write("CAT.MAG", "UPPER");
  RunResult r = Probe({"ls", "C:\\*.*", "10"});
  ASSERT_NE(HitOf(r.out, "CAT.MAG"), "") << r.out;
  // The other twin shows under a mangled name that opens the lower-case file.
  std::string mangled = r.out.substr(r.out.find("CAT~"), 11);
  EXPECT_EQ(mangled.substr(8), "MAG");
  EXPECT_EQ(Probe({"cat", "CAT.MAG", "cat", mangled}).out, "0\nUPPER\n0\nlower\n");
}

TEST_F(HostLayerTest, LongHostNameShowsAsValidMangledNameThatOpensIt) {
  tmp_.Write("A Portrait of the Cat.jpeg", "long");
  tmp_.Write("two.dots.mag", "dots");
  RunResult r = Probe({"ls", "*.*", "10"});
  std::string first = r.out.substr(0, r.out.find(' '));
  EXPECT_EQ(first.substr(0, 5), "APOR~");
  EXPECT_EQ(first.size(), 12u) << r.out;  // APOR~XYZ.JPE
  EXPECT_EQ(first.substr(9), "JPE");
  // Stable: a second run shows the same names and opens the same file.
  RunResult again = Probe({"ls", "*.*", "10", "cat", first});
  EXPECT_EQ(again.out.substr(0, r.out.size()), r.out);
  EXPECT_NE(again.out.find("0\nlong\n"), std::string::npos);
  EXPECT_NE(r.out.find("\nTWOD~"), std::string::npos) << r.out;
}

TEST_F(HostLayerTest, JapaneseNamesAreShiftJisOnTheDosSideAndUtf8OnTheHost) {
  tmp_.Write("\xe7\x8c\xab.mag", "neko");  // the character "cat" in UTF-8
  // The character 0x95 0x5C ("table") ends in a backslash byte that belongs
  // to it: the directory and a file in it must be made as UTF-8 names.
  RunResult r = Probe({"ls", "*.*", "10", "mkdir", "C:\\%95%5C", "write", "C:\\%95%5C\\IN.TXT", "x",
                       "cd", "%95%5C", "pwd", "0"});
  EXPECT_NE(HitOf(r.out, "\x94\x4c.MAG"), "") << r.out;
  EXPECT_NE(r.out.find("0\n0\n0\n0 C:\\\x95\x5c\n"), std::string::npos) << r.out;
  EXPECT_EQ(tmp_.Read("\xe8\xa1\xa8/IN.TXT"), "x");  // "table" in UTF-8
}

TEST_F(HostLayerTest, OnlyRegularFilesAndDirectoriesExist) {
  tmp_.Write("real.txt", "r");
  tmp_.MakeDir("sub");
  ASSERT_EQ(mkfifo(tmp_.Path("fifo").c_str(), 0644), 0);
  ASSERT_EQ(symlink("nowhere", tmp_.Path("dangling").c_str()), 0);
  ASSERT_EQ(symlink("real.txt", tmp_.Path("link.txt").c_str()), 0);
  RunResult r = Probe({"ls", "*.*", "10", "attr", "FIFO", "attr", "DANGLING"});
  EXPECT_NE(HitOf(r.out, "REAL.TXT"), "");
  EXPECT_NE(HitOf(r.out, "LINK.TXT"), "");
  EXPECT_NE(HitOf(r.out, "SUB 10 0"), "");
  EXPECT_EQ(HitOf(r.out, "FIFO"), "");
  EXPECT_EQ(HitOf(r.out, "DANGLING"), "");
  EXPECT_NE(r.out.find("end 18\n2 0\n2 0\n"), std::string::npos) << r.out;
}

TEST_F(HostLayerTest, CreatingOverAnEntryDosDoesNotSeeIsRefusedAsTaken) {
  // Written through, the bytes would go into a pipe or out along the link.
  // The host names are the ones a create of these DOS names would make.
  ASSERT_EQ(mkfifo(tmp_.Path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink(tmp_.Path("elsewhere.txt").c_str(), tmp_.Path("DANGLING").c_str()), 0);
  ExpectSteps({
      {{"write", "FIFO", "x"}, {"80"}},  // taken
      {{"write", "DANGLING", "x"}, {"80"}},
      {{"write", "NEW.TXT", "y"}, {"0"}},
  });
  EXPECT_FALSE(tmp_.Exists("elsewhere.txt"));
  struct stat st;
  ASSERT_EQ(lstat(tmp_.Path("FIFO").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_EQ(tmp_.Read("NEW.TXT"), "y");
}

// Listings and what the layer learned of entries serve the whole run; a
// change made behind its back shows where it matters: a create that finds
// the name taken, an open that finds the file gone, both read the directory
// again, and nothing is written over the entry that appeared. (An open of
// a file whose size and time are known is put off until it is read.)
TEST_F(HostLayerTest, ChangesBehindTheLayersBackShowWhereACreateOrAnOpenMeetsThem) {
  tmp_.Write("GONE/OLD.MAG", "x");
  tmp_.MakeDir("TAKEN");
  std::vector<Step> steps = {
      {{"ls", "GONE\\*.*", "3f"}, {"(its hit)", "end 18"}},
      {{"attr", "GONE\\OLD.MAG"}, {"0 20"}},  // known
      {{"outside", "rm GONE/OLD.MAG"}, {}},   // behind its back
      {{"cat", "GONE\\OLD.MAG"}, {"0", ""}},  // the open put off, the read finds nothing
      {{"attr", "GONE\\OLD.MAG"}, {"2 0"}},   // found gone
  };
  RunResult r = Probe(ArgsOf(steps));
  steps[0].says[0] = HitOf(r.out, "OLD.MAG");  // its date-time is the host's
  EXPECT_EQ(steps[0].says[0].substr(0, 13), "OLD.MAG 20 1 ");
  ExpectSaid(r.out, steps);
  ExpectSteps({
      {{"ls", "TAKEN\\*.*", "3f"}, {"end 18"}},
      {{"outside", "echo outside > TAKEN/NEW.MAG"}, {}},
      {{"write", "TAKEN\\NEW.MAG", "ours"}, {"80"}},  // taken
      {{"attr", "TAKEN\\NEW.MAG"}, {"0 20"}},
  });
  EXPECT_EQ(tmp_.Read("TAKEN/NEW.MAG"), "outside\n");
}

// A path asked about again is answered from what it led to before, until
// the layer changes a listing or what it knows of an entry: a directory
// removed and made again under another host name, a file deleted, a
// current directory that moves on, all show at the next question.
TEST_F(HostLayerTest, APathAskedAgainLeadsWhereItsDirectoriesAreNow) {
  tmp_.Write("pics/old.mag", "o");
  ExpectSteps({
      {{"cat", "PICS\\OLD.MAG"}, {"0", "o"}},
      {{"del", "PICS\\OLD.MAG"}, {"0"}},
      {{"rmdir", "PICS"}, {"0"}},
      {{"mkdir", "PICS"}, {"0"}},  // made anew, as PICS on the host
      {{"write", "PICS\\NEW.MAG", "n"}, {"0"}},
      {{"cat", "PICS\\NEW.MAG"}, {"0", "n"}},
      {{"attr", "PICS\\OLD.MAG"}, {"2 0"}},
      {{"cd", "PICS"}, {"0"}},
      {{"cat", "NEW.MAG"}, {"0", "n"}},
      {{"cd", "\\"}, {"0"}},
      {{"cat", "NEW.MAG"}, {"2"}},  // the current directory moved on
      {{"cat", "C:PICS\\NEW.MAG"}, {"0", "n"}},
  });
  EXPECT_EQ(tmp_.Read("PICS/NEW.MAG"), "n");
  EXPECT_FALSE(tmp_.Exists("pics"));
}

// A directory that another program removes and makes again while pixo
// keeps it open takes no file of pixo's: a new file goes to the directory
// the path leads to now, and nothing is lost in the removed one.
TEST_F(HostLayerTest, ANewFileGoesToTheDirectoryMadeAgainUnderItsName) {
  ExpectSteps({
      {{"mkdir", "PICS"}, {"0"}},
      {{"write", "PICS\\A.MAG", "a"}, {"0"}},  // the directory is kept open
      {{"outside", "rm -r PICS && mkdir PICS"}, {}},
      {{"write", "PICS\\B.MAG", "b"}, {"0"}},
      {{"cat", "PICS\\B.MAG"}, {"0", "b"}},
  });
  EXPECT_EQ(tmp_.Read("PICS/B.MAG"), "b");
  EXPECT_FALSE(tmp_.Exists("PICS/A.MAG"));
}

TEST_F(HostLayerTest, InvalidNamesAndMissingDirectoriesFailWithCode3) {
  ExpectSteps({
      {{"mkdir", "C:\\A+B"}, {"3"}},
      {{"write", "C:\\NO\\SUCH.TXT", "x"}, {"3"}},
      {{"write", "Q:\\X.TXT", "x"}, {"3"}},
      {{"write", "C:\\A.B.C", "x"}, {"3"}},
  });
  EXPECT_EQ(ListTree(tmp_.Path()), "");
}

TEST_F(HostLayerTest, OverlongNamesAreCutAsDosCutsThem) {
  RunResult r = Probe({"write", "C:\\LONGFILENAME.TEXT", "x", "ls", "*.*", "10"});
  EXPECT_EQ(r.out.substr(0, 15), "0\nLONGFILE.TEX ");
  EXPECT_TRUE(tmp_.Exists("LONGFILE.TEX"));
}

TEST_F(HostLayerTest, ReadOnlyAndDirectoryRefusalsHoldEvenForRoot) {
  tmp_.Write("ro.txt", "keep");
  chmod(tmp_.Path("ro.txt").c_str(), 0444);
  tmp_.Write("full/inside.txt", "i");
  ExpectSteps({
      {{"attr", "RO.TXT"}, {"0 21"}},  // read-only, archive
      {{"del", "RO.TXT"}, {"5"}},
      {{"write", "RO.TXT", "new"}, {"5"}},
      {{"write", "FULL", "x"}, {"5"}},  // a directory
      {{"rmdir", "FULL"}, {"5"}},       // not empty
      {{"del", "FULL"}, {"5"}},
      {{"setattr", "RO.TXT", "20"}, {"0"}},
      {{"del", "RO.TXT"}, {"0"}},
  });
  EXPECT_FALSE(tmp_.Exists("ro.txt"));
  EXPECT_EQ(tmp_.Read("full/inside.txt"), "i");
}

TEST_F(HostLayerTest, AttributesGoToDosAttribAndComeBack) {
  if (!XattrsWork()) GTEST_SKIP() << "no user extended attributes in the temporary base";
  tmp_.Write("a.txt", "a");
  tmp_.Write("b.txt", "b");
  tmp_.Write(".dotted", "d");
  std::string b = tmp_.Path("b.txt");
  ASSERT_EQ(setxattr(b.c_str(), "user.DOSATTRIB", "0x4", 3, 0), 0);  // system, archive cleared

  ExpectSteps({
      {{"setattr", "A.TXT", "23"}, {"0"}},
      {{"attr", "A.TXT"}, {"0 23"}},
      {{"attr", "B.TXT"}, {"0 4"}},
  });
  char value[16] = {};
  ASSERT_GT(getxattr(tmp_.Path("a.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);
  EXPECT_STREQ(value, "0x23");
  struct stat st;
  stat(tmp_.Path("a.txt").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0222, 0u);

  // Back to the default: the attribute goes and the file is writable.
  ExpectSteps({{{"setattr", "A.TXT", "20"}, {"0"}}, {{"attr", "A.TXT"}, {"0 20"}}});
  EXPECT_LT(getxattr(tmp_.Path("a.txt").c_str(), "user.DOSATTRIB", value, sizeof value), 0);

  // Hidden and system entries are searched for only when the mask asks.
  RunResult plain = Probe({"ls", "*.*", "10"});
  RunResult all = Probe({"ls", "*.*", "16"});
  EXPECT_EQ(HitOf(plain.out, "B.TXT"), "");
  EXPECT_NE(HitOf(all.out, "B.TXT 4 1"), "") << all.out;
  EXPECT_NE(all.out.find(" 22 1 "), std::string::npos) << all.out;  // .dotted is hidden
}

TEST_F(HostLayerTest, DateTimeRoundTripsThroughTheHostModificationTime) {
  tmp_.Write("t.txt", "t");
  // 2025-04-15 13:27:58 local time.
  uint32_t packed = (45u << 25 | 4u << 21 | 15u << 16) | (13u << 11 | 27u << 5 | 29u);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", packed);
  RunResult r = Probe({"settime", "T.TXT", hex, "gettime", "T.TXT"});
  EXPECT_EQ(r.out, "0\n0 " + std::string(hex) + "\n");
  struct stat st;
  stat(tmp_.Path("t.txt").c_str(), &st);
  struct tm tm;
  localtime_r(&st.st_mtime, &tm);
  EXPECT_EQ(tm.tm_year, 125);
  EXPECT_EQ(tm.tm_hour, 13);
  EXPECT_EQ(tm.tm_sec, 58);

  // Before 1980 reads as 1980-01-01 00:00:00.
  struct utimbuf old = {86400, 86400};
  utime(tmp_.Path("t.txt").c_str(), &old);
  EXPECT_EQ(Probe({"gettime", "T.TXT"}).out, "0 210000\n");
}

TEST_F(HostLayerTest, FreeOptionSetsTheReportedFreeBytes) {
  RunOptions o;
  o.args = {"free", "0", "free", "3", "free", "4", "free", "26"};
  o.env = BaseEnv("C=" + tmp_.Path() + ",free=65536;d=" + tmp_.Path() + ",free=3000000000");
  o.cwd = tmp_.Path();
  RunResult r = Execute("dosprobe", o);
  std::vector<std::string> lines;
  for (size_t at = 0; at < r.out.size();) {
    size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 4u) << r.out;
  auto product = [](const std::string& line) {
    unsigned long long a, b, c;
    std::sscanf(line.c_str(), "%llu %llu %llu", &a, &b, &c);
    return a * b * c;
  };
  EXPECT_EQ(product(lines[0]), 65536u);
  EXPECT_EQ(lines[0], lines[1]);
  EXPECT_EQ(product(lines[2]), 2147483647u);  // capped
  EXPECT_GT(product(lines[3]), 0u);           // Z: is the host root
  // An unmapped drive is invalid.
  o.args = {"free", "5"};
  EXPECT_EQ(Execute("dosprobe", o).out.substr(0, 6), "65535 ");
}

TEST_F(HostLayerTest, PathComesFromDosPathOrTheConvertedHostPath) {
  tmp_.MakeDir("bin");
  tmp_.MakeDir("tools/long directory name");
  std::string host_path =
      tmp_.Path("bin") + ":/no/such/dir:relative:" + tmp_.Path("tools/long directory name");
  RunResult r = Probe({"env", "PATH", "env", "path"}, {{"PATH", host_path}});
  std::string first = r.out.substr(0, r.out.find('\n'));
  // The program's own directory comes first: the tools that come with it
  // are found before anything of the same name along the host PATH.
  std::string own = first.substr(1, first.find(';'));
  EXPECT_EQ(own.substr(0, 3), "Z:\\") << first;
  std::string rest = first.substr(1 + own.size());
  EXPECT_EQ(rest.substr(0, 15), "C:\\BIN;C:\\TOOLS") << r.out;
  EXPECT_EQ(first.substr(first.size() - 2), ";]");
  EXPECT_EQ(rest.find("LONG~"), 16u) << first;
  EXPECT_EQ(r.out.substr(r.out.find('\n') + 1), first + "\n");
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(Probe({"env", "PATH"}, {{"PATH", host_path}, {"DOSPATH", "A:\\X;B:\\"}}).out,
            "[A:\\X;B:\\]\n");
}

// Host PATH entries that would take PATH past 255 bytes are left out
// whole, with one line on standard error; none is cut mid-entry.
TEST_F(HostLayerTest, PathEntriesThatDoNotFitAreLeftOutWhole) {
  std::string host_path;
  for (int i = 0; i < 12; ++i) {
    std::string rel = "d" + std::to_string(i) + "/AAAAAAAA/BBBBBBBB";
    tmp_.MakeDir(rel);
    host_path += (i ? ":" : "") + tmp_.Path(rel);
  }
  RunResult r = Probe({"env", "PATH", "env", "PATH"}, {{"PATH", host_path}});
  std::string first = r.out.substr(1, r.out.find(']') - 1);
  EXPECT_LE(first.size(), 255u);
  EXPECT_EQ(first.back(), ';');
  // Every entry is a whole one: the program's directory or C:\Dn\...
  size_t start = first.find(';') + 1;
  int kept = 0;
  for (size_t semi; (semi = first.find(';', start)) != std::string::npos; start = semi + 1) {
    std::string entry = first.substr(start, semi - start);
    EXPECT_EQ(entry, "C:\\D" + std::to_string(kept) + "\\AAAAAAAA\\BBBBBBBB") << first;
    ++kept;
  }
  EXPECT_LT(kept, 12);
  EXPECT_EQ(r.err.rfind("pixo: PATH holds at most 255 bytes; left out of it: C:\\D", 0), 0u)
      << r.err;
  EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line for the run: " << r.err;
}

// TMP is the host's own, as it stands; when the host names no temporary
// base the platform supplies a private one on a drive of its own.
TEST_F(HostLayerTest, TmpIsTheHostsAndAPrivateBaseIsSuppliedApart) {
  tmp_.MakeDir("work");
  EXPECT_EQ(Probe({"env", "TMP"}, {{"TMPDIR", tmp_.Path("work")}}).out, "[]\n");
  EXPECT_EQ(Probe({"env", "tmp"}, {{"TMP", ""}, {"TMPDIR", tmp_.Path("work")}}).out, "[]\n");
  EXPECT_EQ(Probe({"env", "Tmp", "env", "NONE"}, {{"tmp", "D:\\T"}}).out, "[D:\\T]\n[]\n");
}

TEST_F(HostLayerTest, ThePrivateTemporaryBaseIsTheUsersAlone) {
  const std::string uid = std::to_string(geteuid());
  tmp_.MakeDir("run");
  tmp_.MakeDir("tmpdir");
  // Under $XDG_RUNTIME_DIR first, else $TMPDIR; made 0700 on a drive of
  // its own, whatever the depth of the host directory.
  RunResult r = Probe({"tempbase", "pwd", "25"},
                      {{"XDG_RUNTIME_DIR", tmp_.Path("run")}, {"TMPDIR", tmp_.Path("tmpdir")}});
  EXPECT_EQ(r.out, "0 Y:\\\n0 Y:\\\n") << r.err;
  struct stat st;
  ASSERT_EQ(lstat(tmp_.Path("run/pixo-" + uid).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_FALSE(tmp_.Exists("tmpdir/pixo-" + uid));
  EXPECT_EQ(Probe({"tempbase"}, {{"TMPDIR", tmp_.Path("tmpdir")}}).out, "0 Y:\\\n");
  EXPECT_TRUE(tmp_.Exists("tmpdir/pixo-" + uid));

  // Prepared by someone else: a link, or a directory others may write to.
  tmp_.MakeDir("victim");
  tmp_.Write("victim/keep.doc", "keep");
  tmp_.MakeDir("evil");
  ASSERT_EQ(symlink(tmp_.Path("victim").c_str(), tmp_.Path("evil/pixo-" + uid).c_str()), 0);
  r = Probe({"tempbase"}, {{"TMPDIR", tmp_.Path("evil")}});
  EXPECT_EQ(r.out.substr(0, 2), "5 ") << r.out;
  EXPECT_NE(r.out.find("symbolic link"), std::string::npos) << r.out;
  tmp_.MakeDir("open/pixo-" + uid);
  ASSERT_EQ(chmod(tmp_.Path("open/pixo-" + uid).c_str(), 0777), 0);
  r = Probe({"tempbase"}, {{"TMPDIR", tmp_.Path("open")}});
  EXPECT_NE(r.out.find("may write to it"), std::string::npos) << r.out;
  EXPECT_EQ(ListTree(tmp_.Path("victim")), "f 644 4 keep.doc\n");
}

// The work directory goes whole, whatever is in it; a link goes as a link.
TEST_F(HostLayerTest, RemoveTreeNeverFollowsALink) {
  tmp_.Write("victim/keep.doc", "keep");
  tmp_.Write("w/$pixo$/.hidden", "dot");
  tmp_.Write("w/$pixo$/Cat.Mag", "twin");
  tmp_.Write("w/$pixo$/CAT.MAG", "twin");
  std::string ro = tmp_.Write("w/$pixo$/sub/ro.mag", "ro");
  ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
  ASSERT_EQ(chmod(tmp_.Path("w/$pixo$/sub").c_str(), 0500), 0);
  ASSERT_EQ(symlink(tmp_.Path("victim").c_str(), tmp_.Path("w/$pixo$/dirlink").c_str()), 0);
  ASSERT_EQ(symlink(tmp_.Path("victim/keep.doc").c_str(), tmp_.Path("w/$pixo$/filelink").c_str()),
            0);
  ASSERT_EQ(symlink(tmp_.Path("victim").c_str(), tmp_.Path("w/link").c_str()), 0);
  ExpectSteps({
      {{"owndir", "C:\\W\\$PIXO$"}, {"0"}},
      {{"owndir", "C:\\W\\LINK"}, {"5"}},  // a link is no directory of its own
      {{"owndir", "C:\\W\\NONE"}, {"2"}},
      {{"rmtree", "C:\\W\\LINK"}, {"5"}},
      {{"rmtree", "C:\\W\\$PIXO$"}, {"0"}},
  });
  EXPECT_FALSE(tmp_.Exists("w/$pixo$"));
  EXPECT_EQ(ListTree(tmp_.Path("victim")), "f 644 4 keep.doc\n");
  EXPECT_EQ(ReadFile(tmp_.Path("victim/keep.doc")), "keep");
}

TEST_F(HostLayerTest, ProgramRunsGiveTheirCodesAndConvertDrivePaths) {
  tmp_.Write("bin/showargs", "#!/bin/sh\npwd\nfor a in \"$@\"; do echo \"<$a>\"; done\n");
  chmod(tmp_.Path("bin/showargs").c_str(), 0755);
  tmp_.Write("bin/noexec", "#!/bin/sh\n");
  tmp_.Write("bin/text", "just text\n");
  chmod(tmp_.Path("bin/text").c_str(), 0755);
  tmp_.MakeDir("new");
  tmp_.MakeDir("temp/$pixo$");
  tmp_.Write("new/cat.lzh", "");
  const std::string t = tmp_.Path();
  // The program prints its directory and its arguments, then the probe the
  // code of the run.
  ExpectSteps({
      {{"cd", "NEW"}, {"0"}},
      {{"run", "C:\\BIN\\SHOWARGS", "e -n2 C:\\NEW\\CAT.LZH C:\\TEMP\\$PIXO$\\"},
       {t + "/new", "<e>", "<-n2>", "<" + t + "/new/cat.lzh>", "<" + t + "/temp/$pixo$/>", "0"}},
      // A name the host does not hold keeps the case it was given.
      {{"run", "C:\\BIN\\SHOWARGS", "e C:\\TEMP\\$pixo$\\ C:\\NEW\\CAT.ZIP>null"},
       {t + "/new", "<e>", "<" + t + "/temp/$pixo$/>", "<" + t + "/new/CAT.ZIP>", "<>null>", "0"}},
      {{"run", "C:\\BIN\\MISSING", ""}, {"2"}},
      {{"run", "C:\\NOPE\\X", ""}, {"3"}},
      {{"run", "C:\\BIN\\NOEXEC", ""}, {"5"}},  // not executable
      {{"run", "C:\\BIN\\TEXT", ""}, {"11"}},   // no program format
      {{"run", "C:\\BIN", ""}, {"5"}},
  });
}

TEST_F(HostLayerTest, CtrlCEndsTheViewerAloneAndOtherProgramsWithTheRun) {
  // The child sends SIGINT to its whole process group, as a terminal's
  // Ctrl-C does to the group that holds it. The viewer's run goes on; an
  // archiver's run ends after it, with 130 and no work directory.
  tmp_.Write("bin/intr", "#!/bin/sh\nkill -INT 0\nsleep 5\n");
  chmod(tmp_.Path("bin/intr").c_str(), 0755);
  tmp_.Write("work/UNPACKED.MAG", "x");
  RunResult r = Probe({"view", "C:\\BIN\\INTR", "", "out", "alive"}, {{"PATH", "/usr/bin:/bin"}});
  EXPECT_EQ(r.out, "0\nalive");

  RunOptions o;
  o.args = {"workdir", "C:\\WORK", "run", "C:\\BIN\\INTR", "", "out", "alive"};
  o.env = BaseEnv("C=" + tmp_.Path(), {{"PATH", "/usr/bin:/bin"}});
  o.cwd = tmp_.Path();
  r = Execute("dosprobe", o);
  EXPECT_EQ(r.status, 130);
  EXPECT_EQ(r.out, "");
  EXPECT_FALSE(tmp_.Exists("work"));
}

TEST_F(HostLayerTest, TermEndsTheRunningChildsGroupAndTheRun) {
  // The program starts a grandchild and both wait; SIGTERM to the run
  // ends them all, and the work directory goes.
  tmp_.Write("bin/slow", "#!/bin/sh\nsleep 30 &\necho $! > grandchild\nwait\n");
  chmod(tmp_.Path("bin/slow").c_str(), 0755);
  tmp_.Write("work/PART.MAG", "x");
  tmp_.Write("work/SUB/DEEPER/IN.MAG", "x");
  std::string script = BinPath("dosprobe") +
                       " workdir 'C:\\WORK' run 'C:\\BIN\\SLOW' '' & p=$!\n"
                       "while ! test -s grandchild; do sleep 0.01; done\n"
                       "kill -TERM $p; wait $p; echo $?\n"
                       "sleep 0.2; g=$(cat grandchild)\n"
                       // Gone, or a zombie that nobody has reaped yet.
                       "grep -qs '^[0-9]* ([^)]*) [^Z]' /proc/$g/stat && echo alive\n";
  RunResult r = Shell(script);
  EXPECT_EQ(r.out, "143\n");
  EXPECT_FALSE(tmp_.Exists("work"));
}

TEST_F(HostLayerTest, ProgramPathIsTheRealPathOfTheBinary) {
  std::string real = InstallProgram("dosprobe", tmp_.Path("prog"));
  tmp_.MakeDir("links");
  ASSERT_EQ(symlink(real.c_str(), tmp_.Path("links/probe").c_str()), 0);
  RunOptions o;
  o.args = {"arg", "0", "arg", "1"};
  o.env = BaseEnv("C=" + tmp_.Path());
  o.cwd = tmp_.Path();
  EXPECT_EQ(Execute(tmp_.Path("links/probe"), o).out, "C:\\PROG\\DOSPROBE\narg\n");
}

TEST_F(HostLayerTest, ArgumentsAreConvertedToShiftJis) {
  std::vector<std::string> args = {"arghex", "4", "skip", "\xe7\x8c\xab"};
  EXPECT_EQ(Probe(args, {{"LC_ALL", "C.UTF-8"}}).out, "94 4C \n");
  EXPECT_EQ(Probe(args).out, "E7 8C AB \n");
}

TEST_F(HostLayerTest, StandardOutputConvertsShiftJisUnderUtf8Only) {
  // "a" in hiragana, split over two writes; 0x80 is no Shift-JIS and, in
  // the range of the C1 controls, is shown escaped under UTF-8.
  std::vector<std::string> args = {"out", "%82", "out", "%A0%80", "out", "%82"};
  EXPECT_EQ(Probe(args, {{"LC_ALL", "C.UTF-8"}}).out, "\xe3\x81\x82\\x80\x82");
  EXPECT_EQ(Probe(args).out, "\x82\xa0\x80\x82");
}

TEST_F(HostLayerTest, PipedKeysEndInCtrlC) {
  EXPECT_EQ(Probe({"keys", "5"}, {}, std::string("a\x7f\x1b[Ab\r", 7)).out, "97 8 98 13 3\n");
  EXPECT_EQ(Probe({"keys", "2"}, {}, std::string("\x1bOPz", 4)).out, "122 3\n");
}

TEST_F(HostLayerTest, KeysOnATerminalAreRawAndTheModeComesBack) {
  RunOptions o;
  o.args = {"keys", "5"};
  o.env = BaseEnv("C=" + tmp_.Path());
  o.cwd = tmp_.Path();
  // Ctrl-C is a key in raw mode, not a signal; an arrow key is dropped whole.
  PtyResult r = ExecuteInPty("dosprobe", o, {"a", "\x7f", "\x1b[A", "q", "\r", "\x03"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.mode_restored);
  // No echo: the only bytes on the screen are the answer.
  EXPECT_EQ(r.screen, "97 8 113 13 3\r\n");
}

TEST_F(HostLayerTest, ConsoleOutputGoesToTheTerminalNotStandardOutput) {
  RunOptions o;
  o.args = {"-c", BinPath("dosprobe") + " con DIRECT out piped > " + tmp_.Path("stdout.txt")};
  o.env = BaseEnv("C=" + tmp_.Path());
  o.cwd = tmp_.Path();
  PtyResult r = ExecuteInPty("/bin/sh", o, {});
  EXPECT_EQ(r.screen, "DIRECT");
  EXPECT_EQ(tmp_.Read("stdout.txt"), "piped");
  // Without a terminal the bytes are dropped.
  o.args = {"con", "DIRECT", "out", "piped"};
  EXPECT_EQ(Execute("dosprobe", o).out, "piped");
}

TEST_F(HostLayerTest, FatalSignalRemovesOpenCreatedFilesAndEndsWith128PlusSignal) {
  std::string probe = BinPath("dosprobe");
  std::string script = probe +
                       " hold C:\\PART.TMP > out.txt & p=$!\n"
                       "while ! grep -q holding out.txt 2>/dev/null; do sleep 0.01; done\n"
                       "kill -TERM $p; wait $p; echo $?\n";
  RunResult r = Shell(script);
  EXPECT_EQ(r.out, "143\n");
  // Neither under its name nor under the temporary one.
  EXPECT_EQ(ListTree(tmp_.Path()), "f 644 8 out.txt\n");
}

TEST_F(HostLayerTest, ANewFileHasNoNameUntilItIsPlacedAtClose) {
  std::string probe = BinPath("dosprobe");
  // While the probe holds the file open, neither DOS nor the host sees an
  // entry of it, under any name.
  std::string script = probe +
                       " hold C:\\PART.TMP > out.txt & p=$!\n"
                       "while ! grep -q holding out.txt 2>/dev/null; do sleep 0.01; done\n" +
                       probe +
                       " ls 'C:\\*.*' 3F attr C:\\PART.TMP; ls -A; kill -KILL $p; wait $p\n";
  RunResult r = Shell(script);
  EXPECT_EQ(r.out.find("PART"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(".pixo-"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("out.txt"), std::string::npos) << r.out;
  // Killed, the writer left nothing.
  EXPECT_EQ(ListTree(tmp_.Path()), "f 644 8 out.txt\n");
  // The temporary files that writers on other file systems name: the next
  // create in the directory removes one whose writer is gone, and leaves
  // a live writer's.
  tmp_.Write(".pixo-part-1-1", "a live writer's");  // process 1 never ends
  tmp_.Write(".pixo-part-99999999-1", "a killed writer's");
  EXPECT_EQ(Probe({"write", "C:\\NEW.TXT", "x"}).out, "0\n");
  std::string tree = ListTree(tmp_.Path());
  EXPECT_EQ(tree, "f 644 15 .pixo-part-1-1\nf 644 1 NEW.TXT\nf 644 8 out.txt\n");
}

TEST_F(HostLayerTest, FatalSignalDuringAKeyReadRestoresTheTerminal) {
  // Kills the probe once it has put the terminal into raw mode.
  std::string script =
      "(while stty -a </dev/tty | grep -q ' icanon'; do sleep 0.01; done; kill -TERM $$) &\n"
      "exec " +
      BinPath("dosprobe") + " keys 1\n";
  RunOptions o;
  o.args = {"-c", script};
  o.env = BaseEnv("C=" + tmp_.Path(), {{"PATH", "/usr/bin:/bin"}});
  o.cwd = tmp_.Path();
  PtyResult r = ExecuteInPty("/bin/sh", o, {});
  EXPECT_EQ(r.status, 143);
  EXPECT_TRUE(r.mode_restored);
}

TEST_F(HostLayerTest, StartsOnTheDriveThatHoldsTheWorkingDirectory) {
  tmp_.MakeDir("a/deep/dir");
  tmp_.MakeDir("other");
  const std::vector<Step> steps = {
      {{"pwd", "0"}, {"0 D:\\DEEP\\DIR"}}, {{"pwd", "3"}, {"0 C:\\"}},
      {{"pwd", "4"}, {"0 D:\\DEEP\\DIR"}}, {{"cd", "D:"}, {"0"}},
      {{"pwd", "0"}, {"0 D:\\DEEP\\DIR"}}, {{"write", "HERE.TXT", "h"}, {"0"}},
  };
  RunOptions o;
  o.args = ArgsOf(steps);
  o.env = BaseEnv("C=" + tmp_.Path() + ";D=" + tmp_.Path("a") + ";E=" + tmp_.Path("other"));
  o.cwd = tmp_.Path("a/deep/dir");
  ExpectSaid(Execute("dosprobe", o).out, steps);
  EXPECT_TRUE(tmp_.Exists("a/deep/dir/HERE.TXT"));
}

}  // namespace
}  // namespace pixo::e2e
