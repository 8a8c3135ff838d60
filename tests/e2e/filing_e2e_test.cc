// Filing on the host: pixo copying real files into author directories.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

const std::string kArrow = " \x81\xa8 ";
// "はコピー出来ませんでした." (was not copied)
const std::string kNotCopied =
    "\x82\xcd\x83\x52\x83\x73\x81\x5b\x8f\x6f\x97\x88\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82"
    "\xbd.";
// "転送先の空容量は最低64k必要です." (the destination needs at least 64k of free space)
const std::string kTooLittleSpace =
    "\x93\x5d\x91\x97\x90\xe6\x82\xcc\x8b\xf3\x97\x65\x97\xca\x82\xcd\x8d\xc5\x92\xe1"
    "64k"
    "\x95\x4b\x97\x76\x82\xc5\x82\xb7.";

// A MAG file of `size` bytes whose header names `author`.
std::string Mag(const std::string& author, size_t size, char fill = 'x') {
  return test_support::MagWithAuthor(
      author, {.pad = fill, .size = std::max<size_t>(size, 128), .fill = fill});
}

// 2001-02-03 04:05:06 local time: an even second, as a DOS date-time keeps.
time_t SomeTime() {
  struct tm t = {};
  t.tm_year = 101;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 6;
  t.tm_isdst = -1;
  return mktime(&t);
}

struct stat StatOf(const std::string& path) {
  struct stat st = {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st;
}

std::vector<std::string> SortedLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

// A machine with the new images on A:, the collection on D: and the
// temporary base on C:, and pixo installed with a pixo.def beside it.
class FilingE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("new");
    tmp_.MakeDir("dest");
    tmp_.MakeDir("c");
    program_ = InstallProgram("pixo", tmp_.Path("prog"));
    tmp_.Write("prog/pixo.def", "*MAG=MLD.EXE /v\r\n");
  }

  std::string Drives(const std::string& dest_options = "") {
    return "A=" + source_dir_ + ";C=" + tmp_.Path("c") + ";D=" + dest_dir_ + dest_options;
  }

  RunResult Pixo(std::vector<std::string> args, const std::string& dest_options = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv(Drives(dest_options), {{"TMP", "C:\\"}});
    o.cwd = tmp_.Path("c");
    return Execute(program_, o);
  }

  // A 3 MiB image and a small one in the folder source, filed into D:,
  // the folder dest on a disk too small for the first: the partial copy
  // goes, the source stays, and the run goes on with the next file.
  void ExpectAFullDiskCopyToEndShort(const std::string& source, const std::string& dest) {
    source_dir_ = tmp_.Path(source);
    dest_dir_ = tmp_.Path(dest);
    const std::string big = Mag("Tama", 3 << 20);
    tmp_.Write(source + "/big.mag", big);
    tmp_.Write(source + "/cat.mag", Mag("Tama", 1000));

    RunResult r = Pixo({"-dD:\\PICS", "A:\\*.MAG"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;  // BIG.MAG was not copied
    EXPECT_EQ(SortedLines(r.out),
              (std::vector<std::string>{
                  "A:\\BIG.MAG" + kArrow + "D:\\PICS\\Tama\\BIG.MAG  3145728 bytes copying! ",
                  "A:\\BIG.MAG" + kNotCopied,
                  "A:\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.MAG  1000 bytes copying! ",
              }));
    EXPECT_FALSE(tmp_.Exists(dest + "/PICS/Tama/big.mag"));
    EXPECT_EQ(tmp_.Read(dest + "/PICS/Tama/cat.mag"), Mag("Tama", 1000));
    EXPECT_EQ(tmp_.Read(source + "/big.mag"), big);
  }

  TempDir tmp_;
  std::string source_dir_ = tmp_.Path("new");
  std::string dest_dir_ = tmp_.Path("dest");
  std::string program_;
};

TEST_F(FilingE2eTest, FilesIntoAuthorDirectoriesAndKeepsWhatIsThere) {
  const time_t when = SomeTime();
  test_support::SetModificationTime(tmp_.Write("new/cat.mag", Mag("Tama", 20480)), when);
  tmp_.Write("new/dog.mag", Mag("Pochi", 40000));
  std::string locked = tmp_.Write("new/owl.mag", Mag("Tama", 300));
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);

  RunResult first = Pixo({"-dD:\\PICS", "A:\\*.MAG"});
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(SortedLines(first.out),
            (std::vector<std::string>{
                "A:\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.MAG  20480 bytes copying! ",
                "A:\\DOG.MAG" + kArrow + "D:\\PICS\\Pochi\\DOG.MAG  40000 bytes copying! ",
                "A:\\OWL.MAG" + kArrow + "D:\\PICS\\Tama\\OWL.MAG  300 bytes copying! ",
            }));
  EXPECT_EQ(tmp_.Read("dest/PICS/Tama/cat.mag"), Mag("Tama", 20480));
  EXPECT_EQ(tmp_.Read("dest/PICS/Pochi/dog.mag"), Mag("Pochi", 40000));
  EXPECT_EQ(StatOf(tmp_.Path("dest/PICS/Tama/cat.mag")).st_mtime, when);
  EXPECT_EQ(StatOf(tmp_.Path("dest/PICS/Tama/owl.mag")).st_mode & 0222, 0u);  // read-only carried
  EXPECT_NE(StatOf(tmp_.Path("dest/PICS/Tama/cat.mag")).st_mode & 0200, 0u);

  RunResult second = Pixo({"-dD:\\PICS", "A:\\*.MAG"});
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(SortedLines(second.out), (std::vector<std::string>{
                                         "A:\\CAT.MAG stay at directory!",
                                         "A:\\DOG.MAG stay at directory!",
                                         "A:\\OWL.MAG stay at directory!",
                                     }));

  // Changed bytes under the same name: the copy takes the first free
  // collision extension and the filed one stays as it was.
  tmp_.Write("new/cat.mag", Mag("Tama", 20000, 'y'));
  RunResult third = Pixo({"-dD:\\PICS", "A:\\CAT.MAG"});
  EXPECT_EQ(third.status, 0) << third.out << third.err;
  EXPECT_EQ(third.out, "A:\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.000  20000 bytes copying! \n");
  EXPECT_EQ(tmp_.Read("dest/PICS/Tama/CAT.000"), Mag("Tama", 20000, 'y'));
  EXPECT_EQ(tmp_.Read("dest/PICS/Tama/cat.mag"), Mag("Tama", 20480));
}

// A link where pixo would file takes the fallbacks that a file of that
// name takes: a link at the author directory sends the image to etc, one
// at etc as well to pixo.etc, and one at pixo.etc too leaves it not
// copied. Each link is named on standard error, the dry run says the same,
// and nothing lands in the directory they lead to (root's own, for a run
// as root).
TEST_F(FilingE2eTest, LinksWherePixoFilesTakeTheFallbacks) {
  tmp_.MakeDir("private");
  ASSERT_EQ(chmod(tmp_.Path("private").c_str(), 0700), 0);
  tmp_.Write("new/cat.mag", Mag("Tama", 1000));
  const struct {
    const char* what;
    std::vector<std::string> links;
    std::string lands;  // empty: not copied
  } cases[] = {
      {"at the author directory", {"Tama"}, "etc"},
      {"at the author directory and etc", {"Tama", "etc"}, "pixo.etc"},
      {"at all three", {"Tama", "etc", "pixo.etc"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(tmp_.Path("dest/PICS"));
    tmp_.MakeDir("dest/PICS");
    for (const std::string& link : c.links) {
      ASSERT_EQ(symlink(tmp_.Path("private").c_str(), tmp_.Path("dest/PICS/" + link).c_str()), 0);
    }
    RunResult dry = Pixo({"--dry-run", "-dD:\\PICS", "A:\\CAT.MAG"});
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(tmp_.Path("dest/PICS")), {}),
              static_cast<long>(c.links.size()))
        << "the dry run made something";
    RunResult real = Pixo({"-dD:\\PICS", "A:\\CAT.MAG"});
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.status, real.status);
    if (c.lands.empty()) {
      EXPECT_EQ(real.status, 1) << real.out << real.err;
      EXPECT_EQ(real.out, "A:\\CAT.MAG" + kNotCopied + "\n");
    } else {
      EXPECT_EQ(real.status, 0) << real.out << real.err;
      EXPECT_EQ(real.out, "A:\\CAT.MAG" + kArrow + "D:\\PICS\\" + c.lands +
                              "\\CAT.MAG  1000 bytes copying! \n");
      EXPECT_EQ(tmp_.Read("dest/PICS/" + c.lands + "/cat.mag"), Mag("Tama", 1000));
    }
    for (const std::string& link : c.links) {
      const std::string line = "D:\\PICS\\" + link + " (" + tmp_.Path("dest/PICS/" + link) +
                               ") is a symbolic link; nothing is written through it";
      EXPECT_NE(real.err.find(line), std::string::npos) << real.err;
      EXPECT_NE(dry.err.find(line), std::string::npos) << dry.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(tmp_.Path("private")));
  }
}

// A link at a target's name counts as taken, even where it leads to an
// identical file: the image is filed beside it under the next free
// extension, and the link and its target stay as they were; the dry run
// says the same. A move erases the source only for that real copy.
TEST_F(FilingE2eTest, ALinkAtTheTargetIsTakenNotTheCopyThatStays) {
  const std::string image = Mag("Tama", 1000);
  for (const char* mode : {"copy", "move"}) {
    SCOPED_TRACE(mode);
    const bool move = std::string(mode) == "move";
    std::filesystem::remove_all(tmp_.Path("dest/PICS"));
    std::filesystem::remove_all(tmp_.Path("elsewhere"));
    const time_t when = SomeTime();
    test_support::SetModificationTime(tmp_.Write("new/cat.mag", image), when);
    test_support::SetModificationTime(tmp_.Write("elsewhere/cat.mag", image), when);
    tmp_.MakeDir("dest/PICS/Tama");
    // CAT.000 is taken by a file of other bytes: the next one is free.
    tmp_.Write("dest/PICS/Tama/CAT.000", Mag("Tama", 1000, 'o'));
    const std::string link = tmp_.Path("dest/PICS/Tama/CAT.MAG");
    ASSERT_EQ(symlink(tmp_.Path("elsewhere/cat.mag").c_str(), link.c_str()), 0);
    std::vector<std::string> args = {"-dD:\\PICS", "A:\\CAT.MAG"};
    if (move) args.insert(args.begin(), "-m");
    std::vector<std::string> dry_args = args;
    dry_args.insert(dry_args.begin(), "--dry-run");
    RunResult dry = Pixo(dry_args);
    EXPECT_FALSE(tmp_.Exists("dest/PICS/Tama/CAT.001")) << "the dry run made something";
    RunResult real = Pixo(args);
    EXPECT_EQ(real.status, 0) << real.out << real.err;
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(real.out.find(" stay at directory!"), std::string::npos) << real.out;
    EXPECT_NE(
        real.out.find("A:\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.001  1000 bytes copying!"),
        std::string::npos)
        << real.out;
    EXPECT_EQ(tmp_.Read("dest/PICS/Tama/CAT.001"), image);
    struct stat own;
    ASSERT_EQ(lstat(link.c_str(), &own), 0);
    EXPECT_TRUE(S_ISLNK(own.st_mode));
    EXPECT_EQ(tmp_.Read("elsewhere/cat.mag"), image);
    EXPECT_EQ(StatOf(tmp_.Path("elsewhere/cat.mag")).st_mtime, when);
    EXPECT_EQ(tmp_.Exists("new/cat.mag"), !move);
  }
}

// Where pixo only reads, a link to a directory stays what it was: a
// pattern through it lists and files its images, and -r still names it and
// passes it by.
TEST_F(FilingE2eTest, ALinkToASourceDirectoryIsReadAsBefore) {
  tmp_.Write("elsewhere/cat.mag", Mag("Tama", 1000));
  ASSERT_EQ(symlink(tmp_.Path("elsewhere").c_str(), tmp_.Path("new/LINK").c_str()), 0);
  RunResult through = Pixo({"-dD:\\PICS", "A:\\LINK\\*.MAG"});
  EXPECT_EQ(through.status, 0) << through.out << through.err;
  EXPECT_EQ(through.out,
            "A:\\LINK\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.MAG  1000 bytes copying! \n");
  RunResult tree = Pixo({"-r", "-dD:\\SORTED", "A:\\*.MAG"});
  EXPECT_NE(tree.err.find("A:\\LINK (" + tmp_.Path("new/LINK") +
                          ") is a link to a directory; it is not followed"),
            std::string::npos)
      << tree.err;
  EXPECT_FALSE(tmp_.Exists("dest/SORTED/Tama")) << tree.out;
}

TEST_F(FilingE2eTest, MoveErasesOnlyTheSourcesItCopied) {
  tmp_.Write("new/cat.mag", Mag("Tama", 1000));
  tmp_.Write("new/dog.mag", Mag("Tama", 2000));
  std::string locked = tmp_.Write("new/owl.mag", Mag("Tama", 3000));
  ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
  // An identical DOG.MAG is filed already.
  ASSERT_EQ(Pixo({"-dD:\\PICS", "A:\\DOG.MAG"}).status, 0);

  RunResult r = Pixo({"-m", "-dD:\\PICS", "A:\\*.MAG"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // the read-only OWL.MAG was not moved
  EXPECT_EQ(SortedLines(r.out),
            (std::vector<std::string>{
                "A:\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\CAT.MAG  1000 bytes copying! Moved done!",
                "A:\\DOG.MAG stay at directory!",
                "A:\\OWL.MAG" + kArrow + "D:\\PICS\\Tama\\OWL.MAG  3000 bytes copying! Not Moved!",
            }));
  EXPECT_FALSE(tmp_.Exists("new/cat.mag"));
  EXPECT_EQ(tmp_.Read("new/dog.mag"), Mag("Tama", 2000));
  EXPECT_EQ(tmp_.Read("new/owl.mag"), Mag("Tama", 3000));
  EXPECT_EQ(tmp_.Read("dest/PICS/Tama/cat.mag"), Mag("Tama", 1000));
}

TEST_F(FilingE2eTest, TooLittleFreeSpaceEndsTheRunBeforeAnythingIsMade) {
  tmp_.Write("new/cat.mag", Mag("Tama", 1000));
  RunResult r = Pixo({"-dD:\\PICS", "A:\\*.MAG"}, ",free=65536");
  EXPECT_EQ(r.status, 101);
  EXPECT_EQ(r.out, kTooLittleSpace + "\n");
  // Only the destination directory itself, made before the guard of the
  // author directory: no author directory, no file.
  std::string tree = ListTree(tmp_.Path("dest"));
  EXPECT_EQ(tree.find("Tama"), std::string::npos) << tree;
  EXPECT_EQ(tree.find("f "), std::string::npos) << tree;
  EXPECT_EQ(tmp_.Read("new/cat.mag"), Mag("Tama", 1000));
}

// Unmounts what the test mounted, before the temporary tree goes.
struct Mounted {
  std::string path;
  ~Mounted() {
    if (!path.empty()) umount2(path.c_str(), MNT_DETACH);
  }
};

// A tmpfs of size (as mount(8) takes it) at dir, unmounted with mounted;
// empty, or why none can be mounted here.
std::string MountTmpfs(const std::string& dir, const std::string& size, Mounted* mounted) {
  if (mount("tmpfs", dir.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
    return "cannot mount a " + size + " tmpfs here (" + std::strerror(errno) +
           "); the real full disk is not tried";
  }
  mounted->path = dir;
  return "";
}

TEST_F(FilingE2eTest, FullDiskRemovesThePartialCopyAndLeavesTheSource) {
  Mounted small{};
  const std::string refused = MountTmpfs(tmp_.MakeDir("small"), "1m", &small);
  if (!refused.empty()) GTEST_SKIP() << refused;
  ExpectAFullDiskCopyToEndShort("new", "small");
}

// The source on the full file system itself: the kernel copies the data
// until the disk is full, and the copy ends as a full disk always ends it.
TEST_F(FilingE2eTest, FullDiskMetByTheKernelsCopyEndsAsAFullDisk) {
  Mounted shared{};
  const std::string refused = MountTmpfs(tmp_.MakeDir("shared"), "4m", &shared);
  if (!refused.empty()) GTEST_SKIP() << refused;
  tmp_.MakeDir("shared/new");
  tmp_.MakeDir("shared/dest");
  ExpectAFullDiskCopyToEndShort("shared/new", "shared/dest");
}

TEST_F(FilingE2eTest, InterruptedCopyLeavesNoPartialTarget) {
  const std::string image = Mag("Tama", 5000);
  tmp_.Write("new/cat.mag", image);
  RunOptions o;
  o.args = {"-dD:\\PICS", "A:\\CAT.MAG"};
  o.env = BaseEnv(Drives(), {{"TMP", "C:\\"}});
  o.cwd = tmp_.Path("c");
  // pixo blocks on its progress text, after the target has been created
  // and before the copy has ended.
  int out = -1;
  pid_t pid = StartBlockedOnOutput(program_, o, &out);
  // The copy is written in the author directory, where no name shows it.
  const std::string author_dir = tmp_.Path("dest/PICS/Tama");
  const bool created = WaitForFileBeingWritten(pid, author_dir);
  EXPECT_TRUE(created) << "pixo ended before the copy began: " << ListTree(author_dir);
  EXPECT_EQ(InterruptBlockedRun(pid, out, SIGINT), 128 + SIGINT);
  EXPECT_EQ(ListTree(author_dir), "");
  EXPECT_EQ(tmp_.Read("new/cat.mag"), image);
}

}  // namespace
}  // namespace pixo::e2e
