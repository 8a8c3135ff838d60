// Destinations on file systems that hold neither no-replace renames, hard
// links nor modes: FAT and exFAT images mounted through FUSE, as cp can
// write to them. Root and the FUSE tools are needed; the cases are skipped
// without them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

using test_support::MagWithAuthor;

bool Sh(const std::string& command) {
  return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct FileSystem {
  const char* name;
  // Makes the image at $IMG and mounts it at $MNT; $LOOP is a file for
  // the loop device where one is taken.
  const char* mount;
};

class FuseMountTest : public ::testing::TestWithParam<FileSystem> {
 protected:
  void SetUp() override {
    if (geteuid() != 0 || access("/dev/fuse", R_OK | W_OK) != 0) {
      GTEST_SKIP() << "needs root and /dev/fuse";
    }
    env_ = "IMG='" + tmp_.Path("fs.img") + "' MNT='" + tmp_.Path("mnt") + "' LOOP='" +
           tmp_.Path("loop") + "' ";
    tmp_.MakeDir("mnt");
    if (!Sh(env_ + "sh -c '" + GetParam().mount + "'")) {
      GTEST_SKIP() << GetParam().name << " cannot be mounted through FUSE here";
    }
    mounted_ = true;
    program_ = InstallPixo(tmp_, "*MAG=VIEW.EXE\r\n");
    tmp_.MakeDir("pics");
  }
  void TearDown() override {
    if (!mounted_) return;
    Sh("fusermount -u '" + tmp_.Path("mnt") + "' || umount '" + tmp_.Path("mnt") + "'");
    Sh("test ! -s '" + tmp_.Path("loop") + "' || losetup -d \"$(cat '" + tmp_.Path("loop") +
       "')\"");
  }

  RunResult Run(std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path() + ";Z=" + tmp_.Path("mnt"), {{"TMP", "C:\\TMP"}});
    o.cwd = tmp_.Path("pics");
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string env_;
  std::string program_;
  bool mounted_ = false;
};

TEST_P(FuseMountTest, AMoveOntoItPlacesEveryFileAndErasesItsSource) {
  tmp_.Write("pics/CAT.MAG", MagWithAuthor("TAMA"));
  tmp_.Write("pics/DOG.MAG", MagWithAuthor("KURO"));
  tmp_.Write("pics/OWL.MAG", MagWithAuthor("TAMA"));
  RunResult r = Run({"-m", "-dZ:\\SORTED", "*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(r.out.find("Runtime error"), std::string::npos) << r.out;
  EXPECT_EQ(tmp_.Read("mnt/SORTED/TAMA/CAT.MAG"), MagWithAuthor("TAMA"));
  EXPECT_EQ(tmp_.Read("mnt/SORTED/TAMA/OWL.MAG"), MagWithAuthor("TAMA"));
  EXPECT_EQ(tmp_.Read("mnt/SORTED/KURO/DOG.MAG"), MagWithAuthor("KURO"));
  EXPECT_FALSE(tmp_.Exists("pics/CAT.MAG"));
  EXPECT_FALSE(tmp_.Exists("pics/DOG.MAG"));
  // A second run finds them there and copies nothing over them.
  tmp_.Write("pics/CAT.MAG", MagWithAuthor("TAMA"));
  std::filesystem::last_write_time(
      tmp_.Path("pics/CAT.MAG"),
      std::filesystem::last_write_time(tmp_.Path("mnt/SORTED/TAMA/CAT.MAG")));
  r = Run({"-dZ:\\SORTED", "*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("stay at directory!"), std::string::npos) << r.out;
  EXPECT_FALSE(tmp_.Exists("mnt/SORTED/TAMA/CAT.000"));
}

// Such a file system makes no file without a name: the copy is written
// under a temporary one, and a signal that ends the run mid-copy removes
// it. Nothing is left under any name.
TEST_P(FuseMountTest, AnInterruptedCopyOntoItLeavesNothing) {
  tmp_.Write("pics/CAT.MAG", MagWithAuthor("TAMA", {.size = 5000}));
  ASSERT_TRUE(Sh("mkdir -p '" + tmp_.Path("mnt/SORTED/TAMA") + "'"));
  RunOptions o;
  o.args = {"-dZ:\\SORTED", "*.MAG"};
  o.env = BaseEnv("C=" + tmp_.Path() + ";Z=" + tmp_.Path("mnt"), {{"TMP", "C:\\TMP"}});
  o.cwd = tmp_.Path("pics");
  // pixo blocks on its progress text once the target is created.
  int out = -1;
  pid_t pid = StartBlockedOnOutput(program_, o, &out);
  const std::string author_dir = tmp_.Path("mnt/SORTED/TAMA");
  bool unnamed = true;
  const bool created = WaitForFileBeingWritten(pid, author_dir, &unnamed);
  EXPECT_TRUE(created) << "pixo ended before the copy began: " << ListTree(author_dir);
  EXPECT_FALSE(unnamed);
  EXPECT_EQ(InterruptBlockedRun(pid, out, SIGINT), 128 + SIGINT);
  EXPECT_EQ(ListTree(author_dir), "");
  EXPECT_EQ(tmp_.Read("pics/CAT.MAG"), MagWithAuthor("TAMA", {.size = 5000}));
}

INSTANTIATE_TEST_SUITE_P(
    Fuse, FuseMountTest,
    ::testing::Values(FileSystem{"FAT",
                                 "truncate -s 16M \"$IMG\" && mkfs.fat \"$IMG\" && "
                                 "fusefat -o rw+ \"$IMG\" \"$MNT\""},
                      FileSystem{"exFAT",
                                 "truncate -s 16M \"$IMG\" && mkfs.exfat \"$IMG\" && "
                                 "losetup -f --show \"$IMG\" > \"$LOOP\" && "
                                 "mount.exfat-fuse \"$(cat \"$LOOP\")\" \"$MNT\""}),
    [](const ::testing::TestParamInfo<FileSystem>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pixo::e2e
