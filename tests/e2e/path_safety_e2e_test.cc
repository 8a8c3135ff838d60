// Long paths and a temporary directory that others can prepare, on real
// host directories: a path that does not fit is refused rather than cut
// into another path, the work directory is never followed through a link,
// and no program runs from the temporary base.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

namespace fs = std::filesystem;

std::string Mag(const std::string& author) {
  return test_support::MagWithAuthor(author,
                                     {.end_mark = false, .pad = ' ', .size = 428, .fill = '\x22'});
}

// Every entry below dir with its kind and mode; files with size,
// modification time to the nanosecond and bytes, links with their target.
// Equal snapshots mean no file below dir was touched. (A directory's own
// time moves when the run's lock file comes and goes beside the work
// directory.)
std::string Snapshot(const std::string& dir) {
  std::ostringstream out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    struct stat st;
    std::string path = it->path().string();
    if (lstat(path.c_str(), &st) != 0) continue;
    out << path.substr(dir.size()) << " " << std::oct << (st.st_mode & 07777) << std::dec;
    if (!S_ISDIR(st.st_mode)) {
      out << " " << st.st_size << " " << st.st_mtim.tv_sec << "." << st.st_mtim.tv_nsec;
    }
    if (S_ISLNK(st.st_mode)) {
      out << " -> " << fs::read_symlink(it->path()).string();
    } else if (S_ISREG(st.st_mode)) {
      out << " " << ReadFile(path);
    } else if (S_ISDIR(st.st_mode)) {
      out << " dir";
    }
    out << "\n";
  }
  return out.str();
}

// Standard error without the closing summary line: what the run had to say.
std::string Said(const std::string& err) {
  std::istringstream in(err);
  std::string said;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("pixo: summary: ", 0) != 0) said += line + "\n";
  }
  return said;
}

// A script that leaves a marker when run: a planted program that must not
// be started.
void PlantProgram(const std::string& path, const std::string& marker) {
  std::ofstream(path) << "#!/bin/sh\necho run > '" << marker << "'\n";
  chmod(path.c_str(), 0755);
}

// n levels of 8-byte directory names ("DDDDDDD1\..."), in DOS and host form.
struct Levels {
  std::string dos;
  std::string host;
};
Levels Deep(char letter, int n) {
  Levels l;
  for (int i = 1; i <= n; ++i) {
    std::string name = std::string(7, letter) + static_cast<char>('0' + i);
    l.dos += name + "\\";
    l.host += name + "/";
  }
  return l;
}

// Drive C: is the temporary directory. pixo, its pixo.def and the shipped
// archivers sit together in C:\PROG; nothing else is on PATH.
class PathSafetyE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallProgram("pixo", tmp_.Path("prog"));
    WriteDef("*MAG=VIEW.EXE\r\n");
    InstallProgram("LHA.EXE", tmp_.Path("prog"));
    InstallProgram("PKUNZIP.EXE", tmp_.Path("prog"));
    tmp_.MakeDir("new");
    tmp_.MakeDir("sorted");
  }

  void WriteDef(const std::string& def) { tmp_.Write("prog/pixo.def", def); }

  RunResult Pixo(std::vector<std::string> args, std::map<std::string, std::string> env) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), std::move(env));
    o.cwd = tmp_.Path();
    return Execute(program_, o);
  }

  std::string Marker() const { return tmp_.Path("planted-program-ran"); }

  TempDir tmp_;
  std::string program_;
};

// Row 1: a temporary base whose work directory would be cut to the base
// itself (78 bytes) or to its parent (79 bytes). Nothing in either is
// deleted; a base from $TMPDIR is no longer used as it stands.
TEST_F(PathSafetyE2eTest, AWorkDirectoryThatWouldBeCutCleansNothing) {
  Levels seven = Deep('D', 7);
  const std::string own = "/pixo-" + std::to_string(geteuid());
  for (const std::string last : {"DDD", "DDDD"}) {
    std::string root = "TROOT07" + std::to_string(last.size() + 5);
    std::string host_base = root + "/" + seven.host + last;
    std::string dos_base = "C:\\" + root + "\\" + seven.dos + last;
    ASSERT_EQ(dos_base.size(), last == "DDD" ? 78u : 79u);
    tmp_.Write(host_base + "/keep.mag", "in the base");
    tmp_.Write(root + "/" + seven.host + "parent.mag", "in the parent");
    tmp_.Write(host_base + "/$pixo$/left.mag", "left by a run");
    std::string before = Snapshot(tmp_.Path(root));
    for (auto env : {std::map<std::string, std::string>{{"TMP", dos_base}},
                     std::map<std::string, std::string>{{"TMPDIR", tmp_.Path(host_base)}}}) {
      RunResult r = Pixo({}, env);
      EXPECT_EQ(r.status, 0) << r.err;
      // The private base the second run makes under $TMPDIR is its own.
      std::istringstream after(Snapshot(tmp_.Path(root)));
      std::string kept;
      for (std::string line; std::getline(after, line);) {
        if (line.find(own) == std::string::npos) kept += line + "\n";
      }
      EXPECT_EQ(kept, before) << dos_base;
    }
  }
}

// Row 2: "$pixo$" in the temporary base is a link to a victim directory.
TEST_F(PathSafetyE2eTest, AWorkDirectoryThatIsALinkIsNeverEntered) {
  tmp_.Write("victim/readme.doc", "the victim's");
  tmp_.Write("victim/CAT.MAG", Mag("VICTIM"));
  tmp_.MakeDir("tmp");
  ASSERT_EQ(symlink(tmp_.Path("victim").c_str(), tmp_.Path("tmp/$pixo$").c_str()), 0);
  tmp_.Write("new/CATS.LZH", Lzh({{"CAT.MAG", Mag("TAMA")}}));
  std::string before = Snapshot(tmp_.Path("victim"));
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, {{"TMP", "C:\\TMP"}});
  EXPECT_EQ(r.status, 1);  // the archive is skipped
  EXPECT_EQ(Snapshot(tmp_.Path("victim")), before);
  std::string said = Said(r.err);
  EXPECT_EQ(said.rfind("pixo: the work directory C:\\TMP\\$pixo$ (", 0), 0u) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
  EXPECT_EQ(ListTree(tmp_.Path("sorted")), "");
  EXPECT_TRUE(fs::is_symlink(tmp_.Path("tmp/$pixo$")));
}

// Row 3: a command tail that would be cut inside the work directory's
// path, which then names the base's parent.
TEST_F(PathSafetyE2eTest, AnArchiveWhoseTailWouldBeCutIsSkipped) {
  Levels six = Deep('A', 6);
  std::string dir = "new/" + six.host + "BBBB";
  std::string archive = "C:\\NEW\\" + six.dos + "BBBB\\12345678.LZH";
  ASSERT_EQ(archive.size(), 78u);
  tmp_.Write(dir + "/12345678.LZH",
             Lzh({{"readme.doc", "from the archive"}, {"CAT.MAG", Mag("T")}}));
  std::string base = "T:\\DDDDDDD1\\DDDDDDD2\\DDDDDDD3\\DDDDDDDD.EE\\X";
  tmp_.MakeDir("t/DDDDDDD1/DDDDDDD2/DDDDDDD3/DDDDDDDD.EE/X");
  tmp_.Write("t/DDDDDDD1/DDDDDDD2/DDDDDDD3/DDDDDDDD.EE/readme.doc", "the user's");
  std::string before = Snapshot(tmp_.Path("t"));
  RunOptions o;
  o.args = {"-dC:\\SORTED", archive};
  o.env = BaseEnv("C=" + tmp_.Path() + ";T=" + tmp_.Path("t"), {{"TMP", base}});
  o.cwd = tmp_.Path();
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 1);  // the archive is skipped
  EXPECT_EQ(Snapshot(tmp_.Path("t")), before);
  EXPECT_NE(r.err.find("more than 126; the archive is skipped"), std::string::npos) << r.err;
  EXPECT_EQ(ListTree(tmp_.Path("sorted")), "");
}

// Row 4: an LHA.EXE planted in the temporary base. The shipped archivers
// beside pixo come first on PATH; without them the planted one is still
// never run from the base, though it becomes the current directory.
TEST_F(PathSafetyE2eTest, NoProgramRunsFromTheTemporaryBase) {
  tmp_.MakeDir("tmp");
  PlantProgram(tmp_.Path("tmp/LHA.EXE"), Marker());
  PlantProgram(tmp_.Path("tmp/lha"), Marker());  // a host program serves under its DOS name
  tmp_.Write("new/A.LZH", Lzh({{"A.MAG", Mag("TAMA")}}));
  tmp_.Write("new/B.LZH", Lzh({{"B.MAG", Mag("KURO")}}));
  std::map<std::string, std::string> env = {{"TMP", "C:\\TMP"}, {"PATH", "/usr/bin:/bin"}};
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/A.LZH")) << r.out;
  EXPECT_TRUE(tmp_.Exists("sorted/KURO/B.LZH")) << r.out;
  EXPECT_FALSE(fs::exists(Marker()));

  // No archiver anywhere but the planted one (and no host PATH, whose lha
  // would serve): both archives go to etc.
  env.erase("PATH");
  fs::remove(tmp_.Path("prog/LHA.EXE"));
  fs::remove_all(tmp_.Path("sorted"));
  tmp_.MakeDir("sorted");
  r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, env);
  EXPECT_EQ(r.status, 1) << r.err;  // filed under etc, not unpacked
  EXPECT_TRUE(tmp_.Exists("sorted/etc/A.LZH"));
  EXPECT_TRUE(tmp_.Exists("sorted/etc/B.LZH"));
  EXPECT_FALSE(fs::exists(Marker()));
}

// Rows 5 and 6: a pattern whose directory part, or a -d whose targets,
// would not fit. The run ends with status 3 before anything is read or
// made; the parent's CAT.MAG stays where it is.
TEST_F(PathSafetyE2eTest, APatternOrDestinationThatWouldBeCutEndsTheRun) {
  Levels six = Deep('A', 6);
  std::string parent = six.host + "AAAAAA.BB";
  tmp_.Write(parent + "/CAT.MAG", Mag("PARENT"));
  tmp_.Write(parent + "/DEEP/DOG.MAG", Mag("DEEP"));
  std::string pattern = "C:\\" + six.dos + "AAAAAA.BB\\DEEP\\*.MAG";
  ASSERT_EQ(pattern.size(), 77u);
  std::string d68 = "C:\\SORTED\\" + std::string(8, 'S') + "\\" + Deep('S', 5).dos + "SSSSSSSS";
  d68.resize(68);
  struct Case {
    std::vector<std::string> args;
    std::string said;
  };
  const Case cases[] = {
      {{"-m", "-dC:\\SORTED", pattern}, "pixo: the directory of the file pattern C:\\AAAAAAA1\\"},
      {{"-d" + d68, "C:\\" + six.dos + "AAAAAA.BB\\*.MAG"},
       "pixo: the destination directory " + d68},
  };
  std::string before = Snapshot(tmp_.Path("AAAAAAA1"));
  for (const Case& c : cases) {
    tmp_.MakeDir("tmp");
    tmp_.Write("tmp/$pixo$/LEFT.MAG", "left");
    RunResult r = Pixo(c.args, {{"TMP", "C:\\TMP"}});
    EXPECT_EQ(r.status, 3) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind(c.said, 0), 0u) << r.err;
    EXPECT_EQ(Snapshot(tmp_.Path("AAAAAAA1")), before);
    EXPECT_EQ(ListTree(tmp_.Path("sorted")), "");
    EXPECT_TRUE(tmp_.Exists("tmp/$pixo$/LEFT.MAG")) << "nothing is cleaned either";
  }
}

// Row 7: a temporary base that is no existing directory. No work directory
// is made anywhere, no archiver runs, the archives are skipped with one line.
TEST_F(PathSafetyE2eTest, ATemporaryBaseThatIsNoDirectoryMakesNothing) {
  tmp_.Write("new/A.LZH", Lzh({{"A.MAG", Mag("TAMA")}}));
  tmp_.Write("new/B.LZH", Lzh({{"B.MAG", Mag("KURO")}}));
  ASSERT_FALSE(fs::exists("/NOEXIST7"));
  tmp_.MakeDir("t");  // drive T:, without NO\SUCH\DIR
  for (const std::string tmp : {"T:\\NO\\SUCH\\DIR", "", "C:\\*", "Z:\\NOEXIST7"}) {
    std::string before = Snapshot(tmp_.Path());
    RunOptions o;
    o.args = {"-dC:\\SORTED", "C:\\NEW\\*.LZH"};
    o.env = BaseEnv("C=" + tmp_.Path() + ";T=" + tmp_.Path("t"), {{"TMP", tmp}});
    o.cwd = tmp_.Path("new");
    RunResult r = Execute(program_, o);
    EXPECT_EQ(r.status, 1) << tmp << r.err;  // archives skipped
    EXPECT_EQ(Snapshot(tmp_.Path()), before) << tmp;
    EXPECT_FALSE(fs::exists("/NOEXIST7"));
    std::string said = Said(r.err);
    EXPECT_NE(said.find("; no work directory is made and archives are skipped"), std::string::npos)
        << tmp << ": " << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line for the run: " << said;
  }
}

// Row 8: the lock file is a link to a missing file. The run does not go on
// unlocked: status 5, and nothing is made along the link.
TEST_F(PathSafetyE2eTest, ALockFileThatIsALinkEndsTheRun) {
  tmp_.Write("new/A.LZH", Lzh({{"A.MAG", Mag("TAMA")}}));
  tmp_.MakeDir("tmp");
  ASSERT_EQ(symlink(tmp_.Path("elsewhere.lck").c_str(), tmp_.Path("tmp/$pixo$.lck").c_str()), 0);
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, {{"TMP", "C:\\TMP"}});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("pixo: the run lock C:\\TMP\\$pixo$.lck (", 0), 0u) << r.err;
  EXPECT_FALSE(fs::exists(tmp_.Path("elsewhere.lck")));
  EXPECT_EQ(ListTree(tmp_.Path("sorted")), "");
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$"));
}

// Row 9: a group name of dots would name the destination's parent.
TEST_F(PathSafetyE2eTest, AGroupNameOfDotsGoesToEtc) {
  WriteDef("*MAG=VIEW.EXE\r\n..,TamaA\r\n...,Kuro\r\n");
  tmp_.Write("d/s/keep.txt", "outside");
  tmp_.Write("new/A.MAG", Mag("Tama A"));
  tmp_.Write("new/B.MAG", Mag("Kuro"));
  RunResult r = Pixo({"-dC:\\D\\S\\SORTED", "C:\\NEW\\*.MAG"}, {{"TMP", "C:\\TMP"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ListTree(tmp_.Path("d")),
            "d 755 s/\nd 755 s/SORTED/\nd 755 s/SORTED/etc/\nf 644 428 s/SORTED/etc/A.MAG\n"
            "f 644 428 s/SORTED/etc/B.MAG\nf 644 7 s/keep.txt\n");
}

// Row 10: what an earlier archive left in the work directory (a dot name,
// a read-only file, names that differ only in case, a subdirectory, links)
// goes before the next archive is unpacked; the image picked is the new
// archive's, and the links' targets stay.
TEST_F(PathSafetyE2eTest, NothingLeftInTheWorkDirectorySurvives) {
  tmp_.Write("victim/keep.doc", "the victim's");
  tmp_.Write("tmp/$pixo$/.hidden", std::string(1 << 16, 'h'));
  std::string ro = tmp_.Write("tmp/$pixo$/RO.MAG", Mag("WRONG"));
  chmod(ro.c_str(), 0444);
  tmp_.Write("tmp/$pixo$/Cat.Mag", Mag("WRONG"));
  tmp_.Write("tmp/$pixo$/CAT.MAG", Mag("WRONG"));
  tmp_.Write("tmp/$pixo$/.._.._X.MAG", Mag("WRONG"));
  tmp_.Write("tmp/$pixo$/sub/Z.MAG", Mag("WRONG"));
  symlink(tmp_.Path("victim").c_str(), tmp_.Path("tmp/$pixo$/link").c_str());
  symlink(tmp_.Path("victim/keep.doc").c_str(), tmp_.Path("tmp/$pixo$/ZZ.MAG").c_str());
  std::string victim = Snapshot(tmp_.Path("victim"));
  tmp_.Write("new/A.LZH", Lzh({{"A.MAG", Mag("TAMA")}}));
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, {{"TMP", "C:\\TMP"}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ListTree(tmp_.Path("sorted")),
            "d 755 TAMA/\nf 644 " + std::to_string(ReadFile(tmp_.Path("new/A.LZH")).size()) +
                " TAMA/A.LZH\n");
  EXPECT_FALSE(fs::exists(tmp_.Path("tmp/$pixo$")));
  EXPECT_EQ(Snapshot(tmp_.Path("victim")), victim);
  EXPECT_EQ(Said(r.err), "");
}

// No TMP and no PIXOTMP: the private base under $TMPDIR, 0700; one that
// someone else prepared as a link ends the run with status 5, touching
// nothing.
TEST_F(PathSafetyE2eTest, ThePrivateTemporaryBaseIsTheUsersOrTheRunEnds) {
  tmp_.Write("new/A.LZH", Lzh({{"A.MAG", Mag("TAMA")}}));
  tmp_.MakeDir("tmpdir");
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, {{"TMPDIR", tmp_.Path("tmpdir")}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/A.LZH"));
  std::string own = "tmpdir/pixo-" + std::to_string(geteuid());
  struct stat st;
  ASSERT_EQ(lstat(tmp_.Path(own).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  fs::remove_all(tmp_.Path("sorted"));
  tmp_.MakeDir("sorted");
  fs::remove_all(tmp_.Path(own));
  tmp_.Write("victim/keep.doc", "the victim's");
  ASSERT_EQ(symlink(tmp_.Path("victim").c_str(), tmp_.Path(own).c_str()), 0);
  std::string before = Snapshot(tmp_.Path());
  r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, {{"TMPDIR", tmp_.Path("tmpdir")}});
  EXPECT_EQ(r.status, 5);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(Snapshot(tmp_.Path()), before);
}

}  // namespace
}  // namespace pixo::e2e
