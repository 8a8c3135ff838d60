// Nothing deletes or damages the only copy of a file: moves and deletes
// after filing that find no proven copy, copies killed half-way, names the
// DOS view does not show, and signals while a child program runs.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

using namespace std::chrono_literals;

// A MAG file of `size` bytes whose header names `author`.
std::string Mag(const std::string& author, size_t size, char fill) {
  return test_support::MagWithAuthor(author, {.pad = fill, .size = size, .fill = fill});
}

// Whether process pid still runs (a zombie nobody reaped does not).
bool Running(pid_t pid) {
  std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

// Drive C: is the temporary directory: the images in C:\PICS, the
// collection C:\SORTED, the temporary base C:\TMP, programs in C:\BIN.
class OnlyCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixo(tmp_, "*MAG=VIEW.EXE\r\n");
    tmp_.MakeDir("sorted");
    std::string viewer = tmp_.Write("bin/VIEW.EXE", "#!/bin/sh\nexit 0\n");
    chmod(viewer.c_str(), 0755);
  }

  RunOptions Options(std::vector<std::string> args, const std::string& drives = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv(drives.empty() ? "C=" + tmp_.Path() : drives,
                    {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\BIN;"}, {"PATH", "/usr/bin:/bin"}});
    o.cwd = tmp_.Path();
    return o;
  }

  // pixo in a process group of its own, standard output and error into
  // out.txt, as a shell starts a job.
  pid_t Start(const RunOptions& o) {
    int out = open(tmp_.Path("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(out, 0);
    pid_t pid = test_support::StartProgram(program_, o, out, out);
    close(out);
    return pid;
  }

  static int Wait(pid_t pid) { return test_support::WaitProgram(pid); }

  // Waits until path exists; false after ten seconds.
  bool AppearsSoon(const std::string& rel) {
    for (int k = 0; k < 1000; ++k) {
      if (tmp_.Exists(rel)) return true;
      std::this_thread::sleep_for(10ms);
    }
    return false;
  }

  TempDir tmp_;
  std::string program_;
};

// Rows 1, 2 and 4: the filer's move, and its delete after -n filing, keep a
// file whose copy is not proven; the plain delete still deletes.
TEST_F(OnlyCopyTest, TheFilerKeepsAFileThatHasNoProvenCopy) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string key;
    bool deleted;
  };
  const std::string image = Mag("TAMA", 3000, 'a');
  const Case cases[] = {
      // Row 1: the same size and date-time, other bytes, wherever the move files.
      {"other bytes", {"-f", "-n", "-dC:\\SORTED", "C:\\PICS\\CAT.MAG"}, "m", false},
      // Row 2: the destination is the source's own directory through Z:.
      {"same host file", {"-f", "-dZ:\\", "C:\\PICS\\CAT.MAG"}, "m", false},
      // Row 4: no collision extension left.
      {"no free name", {"-f", "-n", "-dC:\\SORTED", "C:\\PICS\\CAT.MAG"}, "d", false},
      {"plain delete", {"-f", "-dC:\\SORTED", "C:\\PICS\\CAT.MAG"}, "d", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string source = tmp_.Write("pics/CAT.MAG", image);
    test_support::SetModificationTime(source, 1000000000);
    std::string other = Mag("TAMA", 3000, 'b');
    if (std::string(c.what) == "other bytes") {
      for (const char* at : {"sorted/CAT.MAG", "sorted/TAMA/CAT.MAG"}) {
        test_support::SetModificationTime(tmp_.Write(at, other), 1000000000);
      }
    }
    if (std::string(c.what) == "no free name") {
      tmp_.Write("sorted/TAMA/CAT.MAG", "taken");
      for (int k = 0; k < 10; ++k) tmp_.Write("sorted/TAMA/CAT.00" + std::to_string(k), "taken");
    }
    PtyResult r = ExecuteInPty(
        program_, Options(c.args, "C=" + tmp_.Path() + ";Z=" + tmp_.Path("pics")), {c.key});
    // A file the key asked to go and that was kept: 1.
    EXPECT_EQ(r.status, c.deleted ? 0 : 1) << r.screen;
    EXPECT_EQ(!tmp_.Exists("pics/CAT.MAG"), c.deleted) << r.screen;
    EXPECT_EQ(r.screen.find("this file deleted!") != std::string::npos, c.deleted) << r.screen;
    if (!c.deleted) {
      EXPECT_EQ(tmp_.Read("pics/CAT.MAG"), image);
      EXPECT_NE(r.screen.find("pixo: C:\\PICS\\CAT.MAG"), std::string::npos) << r.screen;
      EXPECT_NE(r.screen.find(" was not deleted: "), std::string::npos) << r.screen;
    }
    if (std::string(c.what) == "other bytes") {
      EXPECT_EQ(tmp_.Read("sorted/TAMA/CAT.MAG"), other);
    }
    ASSERT_EQ(system(("rm -rf '" + tmp_.Path("sorted") + "' '" + tmp_.Path("pics") + "'").c_str()),
              0);
    tmp_.MakeDir("sorted");
  }
}

// Row 3: sizes beyond 2 GiB are compared as they are. A 3 GiB file and a
// 2.5 GiB file of the same date-time are different files: the move looks
// for the next name (and, with 64 KiB free, stops there) instead of
// deleting the source as if it stayed.
TEST_F(OnlyCopyTest, SizesBeyondTwoGigabytesAreComparedWhole) {
  std::string source = tmp_.Path("pics/BIG.MAG");
  tmp_.Write("pics/BIG.MAG", Mag("TAMA", 200, 'a'));
  ASSERT_EQ(truncate(source.c_str(), int64_t{3} << 30), 0);
  std::string present = tmp_.Write("sorted/BIG.MAG", Mag("TAMA", 200, 'a'));
  ASSERT_EQ(truncate(present.c_str(), int64_t{5} << 29), 0);
  test_support::SetModificationTime(source, 1000000000);
  test_support::SetModificationTime(present, 1000000000);
  PtyResult r = ExecuteInPty(
      program_,
      Options({"-f", "-dC:\\SORTED", "C:\\PICS\\BIG.MAG"}, "C=" + tmp_.Path() + ",free=65536"),
      {"m"});
  EXPECT_EQ(r.status, 101) << r.screen;
  EXPECT_EQ(r.screen.find("stay at directory!"), std::string::npos) << r.screen;
  struct stat st;
  ASSERT_EQ(stat(source.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, int64_t{3} << 30);
}

// Row 5: a copy killed at any point leaves nothing under a real name, for
// DOS or the host, and the next run files the file under its own name.
// A copy written with no name leaves nothing at all; one written under a
// temporary name (a file system that makes no unnamed files) leaves that
// name, which the next run removes.
TEST_F(OnlyCopyTest, AKilledCopyLeavesNoFileUnderARealName) {
  const size_t size = 48u << 20;
  const std::string image = Mag("TAMA", size, 'z');
  tmp_.Write("pics/BIG.MAG", image);
  const std::string author_dir = "sorted/TAMA";
  int killed_midway = 0;
  for (size_t kill_at : {size_t{0}, size_t{1} << 20, size / 2, size - (1u << 20)}) {
    SCOPED_TRACE(kill_at);
    pid_t pid = Start(Options({"-dC:\\SORTED", "C:\\PICS\\BIG.MAG"}));
    // The file being written grows; kill when it has reached kill_at.
    bool ended = false;
    bool unnamed = false;
    for (int k = 0; k < 20000 && !ended; ++k) {
      const off_t written = SizeOfFileBeingWritten(pid, tmp_.Path(author_dir), &unnamed);
      if (written >= static_cast<off_t>(kill_at)) break;
      ended = test_support::ProgramEnded(pid);
      std::this_thread::sleep_for(100us);
    }
    if (!ended) kill(pid, SIGKILL);
    Wait(pid);
    // Either nothing under the real name, or all of the file (the copy
    // finished before the kill).
    if (!tmp_.Exists(author_dir + "/BIG.MAG")) ++killed_midway;
    if (tmp_.Exists(author_dir + "/BIG.MAG")) {
      EXPECT_EQ(tmp_.Read(author_dir + "/BIG.MAG"), image);
      ASSERT_EQ(unlink(tmp_.Path(author_dir + "/BIG.MAG").c_str()), 0);
    }
    std::string tree = ListTree(tmp_.Path(author_dir));
    if (unnamed) {
      EXPECT_EQ(tree, "");
    } else {
      // The host sees the temporary file at most.
      for (size_t at = 0; at < tree.size(); at = tree.find('\n', at) + 1) {
        std::string line = tree.substr(at, tree.find('\n', at) - at);
        EXPECT_NE(line.find(" .pixo-part-"), std::string::npos) << tree;
      }
    }
    RunResult dos = Execute("dosprobe", Options({"ls", "C:\\SORTED\\TAMA\\*.*", "3F"}));
    EXPECT_EQ(dos.out, "end 18\n");
    EXPECT_EQ(tmp_.Read("pics/BIG.MAG"), image);
  }
  EXPECT_GT(killed_midway, 0);
  RunResult next = Execute(program_, Options({"-dC:\\SORTED", "C:\\PICS\\BIG.MAG"}));
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_EQ(ListTree(tmp_.Path(author_dir)), "f 644 " + std::to_string(size) + " BIG.MAG\n");
  EXPECT_EQ(tmp_.Read(author_dir + "/BIG.MAG"), image);
}

// Rows 6 and 7: a signal while the archiver runs ends the archiver too;
// Ctrl-C (SIGINT to the run's process group) and SIGTERM both end the run
// with 128 + the signal, the archive in place and no work directory.
TEST_F(OnlyCopyTest, ASignalDuringTheArchiverEndsItAndTheRun) {
  // The archiver notes its process, unpacks one file and takes its time.
  std::string archiver = tmp_.Write("bin/LHA.EXE",
                                    "#!/bin/sh\n"
                                    ": > \"${4}UNPACKED.MAG\"\n"
                                    "echo $$ > " +
                                        tmp_.Path("archiver.pid") +
                                        "\n"
                                        "exec sleep 30\n");
  chmod(archiver.c_str(), 0755);
  const std::string archive = "an archive's bytes";
  for (int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(sig);
    tmp_.Write("pics/ARC.LZH", archive);
    unlink(tmp_.Path("archiver.pid").c_str());
    pid_t pid = Start(Options({"-m", "-dC:\\SORTED", "C:\\PICS\\*.LZH"}));
    ASSERT_TRUE(AppearsSoon("archiver.pid"));
    std::this_thread::sleep_for(50ms);  // the pid is written, not yet exec'd
    pid_t child = std::stoi(tmp_.Read("archiver.pid"));
    if (sig == SIGINT) {
      kill(-pid, SIGINT);
    } else {
      kill(pid, SIGTERM);
    }
    EXPECT_EQ(Wait(pid), 128 + sig) << tmp_.Read("out.txt");
    EXPECT_FALSE(Running(child));
    EXPECT_EQ(tmp_.Read("pics/ARC.LZH"), archive);
    EXPECT_FALSE(tmp_.Exists("tmp/$pixo$"));
    EXPECT_EQ(ListTree(tmp_.Path("sorted")), "");
  }
}

// Row 8: a name held by a host entry that DOS does not see counts as
// taken: nothing is written through it and the run goes on.
TEST_F(OnlyCopyTest, ANameTheDosViewDoesNotShowCountsAsTaken) {
  tmp_.Write("pics/CAT.MAG", Mag("TAMA", 500, 'c'));
  tmp_.Write("pics/DOG.MAG", Mag("TAMA", 500, 'd'));
  tmp_.MakeDir("sorted/TAMA");
  ASSERT_EQ(mkfifo(tmp_.Path("sorted/TAMA/CAT.MAG").c_str(), 0644), 0);
  ASSERT_EQ(symlink(tmp_.Path("elsewhere").c_str(), tmp_.Path("sorted/TAMA/CAT.000").c_str()), 0);
  RunResult r = Execute(program_, Options({"-dC:\\SORTED", "C:\\PICS\\*.MAG"}));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tmp_.Read("sorted/TAMA/CAT.001"), Mag("TAMA", 500, 'c'));
  EXPECT_EQ(tmp_.Read("sorted/TAMA/DOG.MAG"), Mag("TAMA", 500, 'd'));
  EXPECT_FALSE(tmp_.Exists("elsewhere"));
  struct stat st;
  ASSERT_EQ(lstat(tmp_.Path("sorted/TAMA/CAT.MAG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

}  // namespace
}  // namespace pixo::e2e
