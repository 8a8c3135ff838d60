// The whole collection in one command: a tree of folders with long and
// Japanese names, images and archives, sorted by host paths; a second run
// only stays, and a dry run says the same and changes nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

using test_support::MagWithAuthor;
using test_support::PiWithAuthor;

// pixo in prog/ with the archivers in tools/, both on drive C: (the
// temporary directory); the collection in home/messy, reached only by
// host paths from home/.
class CollectionE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n");
    const std::vector<std::pair<std::string, std::string>> files = {
        {"Summer holidays 2024/beach.mag", MagWithAuthor("Tama", {.size = 600, .fill = 'a'})},
        {"Summer holidays 2024/sunset.PI", PiWithAuthor("Kuro", {.size = 400, .fill = 'b'})},
        {"夏休み 2024/花火.mag", MagWithAuthor("Tama", {.size = 600, .fill = 'c'})},
        {"夏休み 2024/夜空.far", "FAR without an author tag " + std::string(200, 'f')},
        {"Old disks/disk 1/A.MAG", MagWithAuthor("Mike", {.size = 600, .fill = 'd'})},
        {"Old disks/disk 2/deep down/B.MAG", MagWithAuthor("Mike", {.size = 600, .fill = 'e'})},
        {"pi/CAT.PI", PiWithAuthor("Tama", {.size = 400, .fill = 'g'})},
        {"archives lzh/Best of 1993.lzh",
         Lzh({{"BEST.MAG", MagWithAuthor("Kuro", {.size = 600, .fill = 'h'})}})},
        {"archives zip/pack.zip",
         Zip({{"PACK.PI", PiWithAuthor("Mike", {.size = 400, .fill = 'i'})}})},
        {"mixed/readme.txt", "not an image"},
        {"mixed/notes.doc", "not an image either"},
        {"mixed/Z.MAG", MagWithAuthor("Shiro", {.size = 600, .fill = 'j'})},
        {"empty/.keep", ""},
    };
    for (const auto& [path, bytes] : files) tmp_.Write("home/messy/" + path, bytes);
  }

  RunOptions Options(std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(),
                    {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;"}, {"LC_ALL", "C.UTF-8"}});
    o.cwd = tmp_.Path("home");
    return o;
  }

  RunResult Pixo(std::vector<std::string> args) { return Execute(program_, Options(args)); }

  std::string Tree() { return TreeState(tmp_.Path("home")); }

  TempDir tmp_;
  std::string program_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

TEST_F(CollectionE2eTest, OneCommandSortsTheTreeAndASecondRunOnlyStays) {
  const std::vector<std::string> command = {"-r", "-d", "sorted", "messy/"};
  const std::string before = Tree();
  RunResult dry = Pixo({"--dry-run", "-r", "-d", "sorted", "messy/"});
  EXPECT_EQ(Tree(), before) << "the dry run changed the tree";

  RunResult first = Pixo(command);
  EXPECT_EQ(first.status, 0) << first.err;
  EXPECT_EQ(dry.out, first.out);
  EXPECT_EQ(dry.status, first.status);
  EXPECT_EQ(ListTree(tmp_.Path("home/sorted")),
            "d 755 Kuro/\n"
            "f 644 633 Kuro/Best of 1993.lzh\n"
            "f 644 400 Kuro/sunset.PI\n"
            "d 755 Mike/\n"
            "f 644 600 Mike/A.MAG\n"
            "f 644 600 Mike/B.MAG\n"
            "f 644 568 Mike/pack.zip\n"
            "d 755 Shiro/\n"
            "f 644 600 Shiro/Z.MAG\n"
            "d 755 Tama/\n"
            "f 644 400 Tama/CAT.PI\n"
            "f 644 600 Tama/beach.mag\n"
            "f 644 600 Tama/花火.mag\n"
            "d 755 etc/\n"
            "f 644 226 etc/夜空.far\n");
  // Standard output shows the short DOS forms; the originals stay.
  EXPECT_NE(first.out.find("Y:\\sorted\\Tama\\"), std::string::npos) << first.out;
  EXPECT_TRUE(tmp_.Exists("home/messy/mixed/readme.txt"));
  EXPECT_TRUE(tmp_.Exists("home/messy/Summer holidays 2024/beach.mag"));
  EXPECT_NE(first.err.find("summary: 10 copied, 0 moved, 0 stayed"), std::string::npos)
      << first.err;

  // The second run of the same command only stays, and -q quiets it.
  const std::string sorted = Tree();
  RunResult again = Pixo(command);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(Tree(), sorted);
  const std::vector<std::string> lines = Lines(again.out);
  EXPECT_EQ(lines.size(), 10u) << again.out;
  for (const std::string& line : lines)
    EXPECT_NE(line.find(" stay at directory!"), std::string::npos) << line;
  EXPECT_NE(again.err.find("summary: 0 copied, 0 moved, 10 stayed"), std::string::npos)
      << again.err;
  RunResult quiet = Pixo({"-q", "-r", "-d", "sorted", "messy/"});
  EXPECT_EQ(quiet.out, "");
  EXPECT_NE(quiet.err.find("10 stayed"), std::string::npos) << quiet.err;
}

// Start-up sees no archive at the top of messy/, so a pixo.def without
// viewer lines passes it; the archives deeper down are left with the
// reason and the run ends as for an unusable pixo.def, the images filed.
TEST_F(CollectionE2eTest, ArchivesDeepInATreeWithoutViewerLinesAreLeftWithTheReason) {
  tmp_.Write("prog/pixo.def", "Tama,Tama\r\n");
  RunResult r = Pixo({"-r", "-d", "sorted", "messy/"});
  EXPECT_EQ(r.status, 78) << r.err;
  for (const char* archive : {"Best of 1993.lzh", "pack.zip"}) {
    const size_t said = r.err.find(archive);
    ASSERT_NE(said, std::string::npos) << r.err;
    EXPECT_NE(r.err.find("defines no viewer line", said), std::string::npos) << r.err;
  }
  EXPECT_TRUE(tmp_.Exists("home/messy/archives lzh/Best of 1993.lzh"));
  EXPECT_TRUE(tmp_.Exists("home/sorted/Tama/beach.mag"));
  EXPECT_FALSE(tmp_.Exists("home/sorted/Kuro/Best of 1993.lzh"));
}

TEST_F(CollectionE2eTest, HostPathsShowBothFormsOnStandardError) {
  // A pattern in a folder with a long name, typed as it is.
  RunResult r = Pixo({"-d", "sorted", "messy/Summer holidays 2024/*.MAG"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 1u) << r.out;
  EXPECT_TRUE(tmp_.Exists("home/sorted/Tama/beach.mag"));
  // Nothing matches: standard error names the DOS and the host directory.
  r = Pixo({"-d", "sorted", "messy/Summer holidays 2024/*.FAR"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("(" + tmp_.Path("home/messy/Summer holidays 2024") + ")"), std::string::npos)
      << r.err;
  // An absolute host path is no option; its directory must exist.
  r = Pixo({"-d", "sorted", tmp_.Path("home/messy/pi")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(tmp_.Exists("home/sorted/Tama/CAT.PI"));
  r = Pixo({"-d", "sorted", tmp_.Path("home/nowhere/*.MAG")});
  EXPECT_NE(r.err.find("cannot be reached: its directory does not exist"), std::string::npos)
      << r.err;
}

TEST_F(CollectionE2eTest, ACommandLineThatIsNotUnderstoodDoesNothing) {
  const std::string before = Tree();
  for (const char* option : {"--dryrun", "--verbose"}) {
    RunResult r = Pixo({option, "-r", "-d", "sorted", "messy/"});
    EXPECT_EQ(r.status, 64) << option;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find(std::string("unknown option ") + option), std::string::npos) << r.err;
  }
  RunResult r = Pixo({"--dryrun", "messy/"});
  EXPECT_NE(r.err.find("--dry-run"), std::string::npos) << r.err;
  // An etc directory that is no plain name would put files outside the
  // destination.
  for (const char* etc : {"-e..\\..\\X", "-e..", "-eC:X"}) {
    r = Pixo({etc, "-d", "sorted", "messy/"});
    EXPECT_EQ(r.status, 3) << etc;
    EXPECT_EQ(r.out, "") << etc;
    EXPECT_NE(r.err.find("no plain directory name"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Tree(), before);
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$.lck"));
}

TEST_F(CollectionE2eTest, APatternTheShellExpandedIsEveryFileOfIt) {
  RunResult r = Pixo(
      {"-d", "sorted", "messy/Old disks/disk 1/A.MAG", "messy/mixed/Z.MAG", "messy/pi/CAT.PI"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out).size(), 3u) << r.out;
  EXPECT_TRUE(tmp_.Exists("home/sorted/Mike/A.MAG"));
  EXPECT_TRUE(tmp_.Exists("home/sorted/Shiro/Z.MAG"));
  EXPECT_TRUE(tmp_.Exists("home/sorted/Tama/CAT.PI"));
  EXPECT_NE(r.err.find("summary: 3 copied"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace pixo::e2e
