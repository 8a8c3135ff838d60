// Reliability on the host layer: hostile and huge archives, runs that share
// a temporary base, runs that are killed, and bytes from files that must
// not reach the terminal as control bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

std::string Mag(const std::string& author, size_t size = 428) {
  return test_support::MagWithAuthor(author,
                                     {.end_mark = false, .pad = ' ', .size = size, .fill = '\x22'});
}

// True when no byte below 0x20 other than the line end is in text.
// C0 but the line end, DEL, and the C1 controls of UTF-8 (C2 80 to C2 9F).
bool NoControlBytes(const std::string& text, bool allow_cr = false) {
  for (size_t k = 0; k < text.size(); ++k) {
    const auto c = static_cast<unsigned char>(text[k]);
    if (c < 0x20 && c != '\n' && !(allow_cr && c == '\r')) return false;
    if (c == 0x7f) return false;
    if (c == 0xc2 && k + 1 < text.size() && static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[k + 1]) <= 0x9f) {
      return false;
    }
  }
  return true;
}

// ESC sequences, and the Shift-JIS byte 0x80, which is the C1 control
// U+0080 in UTF-8.
const char kHostile[] = "\x1b]0;owned\x07\x1b[2J\x80";

// Drive C: is the temporary directory: archives in C:\NEW, the shipped
// archivers in C:\TOOLS (on PATH), pixo and its pixo.def in C:\PROG, the
// temporary base C:\TMP. outside/ holds a file that no run may touch.
class ReliabilityTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n");
    tmp_.MakeDir("new");
    tmp_.Write("outside/keep.txt", "untouched");
  }

  RunOptions Options(const std::string& pattern, const std::string& dest = "C:\\SORTED",
                     const std::string& dospath = "C:\\TOOLS;") {
    RunOptions o;
    o.args = {"-d" + dest, pattern};
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", dospath}});
    o.cwd = tmp_.Path();
    return o;
  }

  RunResult Sort(const std::string& pattern, const std::string& dest = "C:\\SORTED",
                 const std::string& dospath = "C:\\TOOLS;") {
    return Execute(program_, Options(pattern, dest, dospath));
  }

  // A program for DOSPATH: a shell script under C:\<dir>.
  void Script(const std::string& rel, const std::string& body) {
    std::string path = tmp_.Write(rel, "#!/bin/sh\n" + body);
    chmod(path.c_str(), 0755);
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(ReliabilityTest, HostileZipNamesStayFlatInTheWorkDirectory) {
  // Every member tries to leave the work directory; the image among them is
  // still found, flat, and nothing lands outside.
  std::string zip = Zip({{"../../outside/evil1.txt", "x"},
                         {"/tmp/evil2.txt", "x"},
                         {"C:\\outside\\evil3.txt", "x"},
                         {"sub\\..\\..\\evil4.txt", "x"},
                         {"link.txt", "../../outside/keep.txt", true},
                         {"pics/cat.mag", Mag("TAMA")}});
  tmp_.Write("new/CATS.ZIP", zip);
  // The work directory's fresh contents are recorded by an archiver wrapper.
  Script("wrap/PKUNZIP.EXE", "\"" + tmp_.Path("tools/PKUNZIP.EXE") + "\" \"$@\"\nls -A '" +
                                 tmp_.Path("tmp/$pixo$") + "' > \"" + tmp_.Path("seen.txt") +
                                 "\"\n");
  RunResult r = Sort("C:\\NEW\\*.ZIP", "C:\\SORTED", "C:\\WRAP;");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tmp_.Read("SORTED/TAMA/CATS.ZIP"), zip);
  EXPECT_EQ(ListTree(tmp_.Path("outside")), "f 644 9 keep.txt\n");
  EXPECT_EQ(tmp_.Read("outside/keep.txt"), "untouched");
  EXPECT_FALSE(tmp_.Exists("evil4.txt"));
  EXPECT_FALSE(tmp_.Exists("new/evil4.txt"));
  EXPECT_EQ(access("/tmp/evil2.txt", F_OK), -1);
  // Only plain names directly in the work directory; the link was not made.
  EXPECT_EQ(tmp_.Read("seen.txt"), "cat.mag\nevil1.txt\nevil2.txt\nevil3.txt\nevil4.txt\n");
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "") << "the work directory is cleaned";
}

TEST_F(ReliabilityTest, LzhNamesEndingInAShiftJisBackslashAreOneFlatName) {
  // 表 is 0x95 0x5C: its second byte is no separator, so "表\表.MAG" is the
  // file 表.MAG in directory 表, extracted flat as 表.MAG.
  std::string lzh = Lzh({{"..\\..\\outside\\\x95\x5c", "x"},
                         {"\x95\x5c\\\x95\x5c.MAG", Mag("TAMA")},
                         {"C:\\\x95\x5c", "y"}});
  tmp_.Write("new/HYO.LZH", lzh);
  Script("wrap/LHA.EXE", "\"" + tmp_.Path("tools/LHA.EXE") + "\" \"$@\"\nls -A '" +
                             tmp_.Path("tmp/$pixo$") + "' > \"" + tmp_.Path("seen.txt") + "\"\n");
  RunResult r = Sort("C:\\NEW\\*.LZH", "C:\\SORTED", "C:\\WRAP;");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tmp_.Read("SORTED/TAMA/HYO.LZH"), lzh);
  // Two plain names, no directory: 表 (twice, the later one kept) and the
  // image 表.mag, its directory 表 dropped.
  EXPECT_EQ(tmp_.Read("seen.txt"), "\xe8\xa1\xa8\n\xe8\xa1\xa8.mag\n");
  EXPECT_EQ(ListTree(tmp_.Path("outside")), "f 644 9 keep.txt\n");
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

TEST_F(ReliabilityTest, AnArchiveOfThousandsOfEntriesIsHandledAndCleanedUp) {
  Members members;
  for (int i = 0; i < 1000; ++i) members.push_back({"D\\F" + std::to_string(i) + ".TXT", "t"});
  members.push_back({"D\\CAT.MAG", Mag("TAMA")});
  std::string lzh = Lzh(members);
  tmp_.Write("new/MANY.LZH", lzh);
  RunOptions o = Options("C:\\NEW\\*.LZH");
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tmp_.Read("SORTED/TAMA/MANY.LZH"), lzh);
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

TEST_F(ReliabilityTest, AnArchiveBeyondTheFreeSpaceEndsCleanly) {
  // The temporary base on a small tmpfs of its own: the image is larger
  // than the whole disk, so the archiver fails on it and leaves nothing.
  std::string small = tmp_.MakeDir("small");
  if (mount("pixo-test", small.c_str(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs here (needs root and a mount namespace)";
  }
  std::string big = Zip({{"A.TXT", std::string(64 << 10, 'a')},
                         {"CAT.MAG", Mag("TAMA", 1 << 20)},
                         {"B.TXT", std::string(64 << 10, 'b')}});
  tmp_.Write("new/BIG.ZIP", big);
  std::string lzh = Lzh({{"CAT.MAG", Mag("TAMA", 1 << 20)}});
  tmp_.Write("new/BIG.LZH", lzh);
  for (const char* pattern : {"C:\\NEW\\*.ZIP", "C:\\NEW\\*.LZH"}) {
    RunOptions o = Options(pattern);
    o.env =
        BaseEnv("C=" + tmp_.Path() + ";T=" + small, {{"TMP", "T:\\"}, {"DOSPATH", "C:\\TOOLS;"}});
    RunResult r = Execute(program_, o);
    EXPECT_EQ(r.status, 1) << pattern << r.out << r.err;  // the archive could not be unpacked
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(ListTree(small), "") << pattern << ": the work directory is cleaned";
    EXPECT_FALSE(tmp_.Exists("SORTED/TAMA")) << pattern << ": no image, so nothing filed";
  }
  EXPECT_EQ(tmp_.Read("new/BIG.ZIP"), big);
  umount2(small.c_str(), MNT_DETACH);
}

TEST_F(ReliabilityTest, TwoRunsSharingTheTemporaryBaseWaitForEachOther) {
  // The first run's archiver is slow: it unpacks, then dawdles while the
  // files lie in the shared work directory. The second run starts meanwhile.
  for (int i = 0; i < 3; ++i) {
    tmp_.Write("new/A" + std::to_string(i) + ".LZH",
               Lzh({{"A.MAG", Mag("ALICE")}, {"X.DOC", "a"}}));
    tmp_.Write("other/B" + std::to_string(i) + ".LZH", Lzh({{"B.MAG", Mag("BOB")}}));
  }
  Script("slow/LHA.EXE", "\"" + tmp_.Path("tools/LHA.EXE") + "\" \"$@\"\nsleep 0.5\n");
  RunResult first, second;
  std::thread a(
      [&] { first = Execute(program_, Options("C:\\NEW\\*.LZH", "C:\\S1", "C:\\SLOW;")); });
  // The second run starts once the first has unpacked into the work directory.
  for (int i = 0; i < 200 && !tmp_.Exists("tmp/$pixo$/a.mag"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::thread b([&] { second = Execute(program_, Options("C:\\OTHER\\*.LZH", "C:\\S2")); });
  a.join();
  b.join();
  EXPECT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_EQ(second.status, 0) << second.out << second.err;
  EXPECT_EQ(first.out.find("waiting"), std::string::npos) << first.out;
  EXPECT_EQ(second.out.find("waiting"), std::string::npos) << second.out;
  EXPECT_EQ(
      second.err.rfind("pixo: another pixo run is using C:\\TMP\\$pixo$ (" + tmp_.Path("tmp"), 0),
      0u)
      << second.err;
  EXPECT_NE(second.err.find("waiting for it to finish\n"), std::string::npos) << second.err;
  EXPECT_EQ(ListTree(tmp_.Path("S1")),
            "d 755 ALICE/\nf 644 " + std::to_string(tmp_.Read("new/A0.LZH").size()) +
                " ALICE/A0.LZH\nf 644 " + std::to_string(tmp_.Read("new/A1.LZH").size()) +
                " ALICE/A1.LZH\nf 644 " + std::to_string(tmp_.Read("new/A2.LZH").size()) +
                " ALICE/A2.LZH\n");
  EXPECT_EQ(ListTree(tmp_.Path("S2")),
            "d 755 BOB/\nf 644 " + std::to_string(tmp_.Read("other/B0.LZH").size()) +
                " BOB/B0.LZH\nf 644 " + std::to_string(tmp_.Read("other/B1.LZH").size()) +
                " BOB/B1.LZH\nf 644 " + std::to_string(tmp_.Read("other/B2.LZH").size()) +
                " BOB/B2.LZH\n");
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "") << "no work directory and no lock file left";
}

TEST_F(ReliabilityTest, ARunKilledWhileUnpackingLeavesTheWorkDirectoryForTheNextStart) {
  tmp_.Write("new/CATS.LZH", Lzh({{"CAT.MAG", Mag("TAMA")}}));
  Script("stuck/LHA.EXE", "\"" + tmp_.Path("tools/LHA.EXE") + "\" \"$@\"\nsleep 30\n");
  RunOptions o = Options("C:\\NEW\\*.LZH", "C:\\SORTED", "C:\\STUCK;");
  RunResult killed;
  std::thread run([&] { killed = Execute(program_, o); });
  for (int i = 0; i < 500 && !tmp_.Exists("tmp/$pixo$/cat.mag"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(tmp_.Exists("tmp/$pixo$/cat.mag"));
  // The run is the only pixo of this temporary tree: find it by its
  // executable and kill it hard.
  std::string pids = tmp_.Path("pids");
  std::system(("pgrep -f -x '" + program_ + ".*' > '" + pids + "'").c_str());
  std::string list = tmp_.Read("pids");
  ASSERT_FALSE(list.empty());
  kill(-std::stoi(list), SIGKILL);
  // The archiver runs in a process group of its own; gone too, it no
  // longer holds the run's output open.
  std::system(("pgrep -f '" + tmp_.Path("stuck/LHA.EXE") + "' > '" + pids + "'").c_str());
  for (std::istringstream stuck(tmp_.Read("pids")); std::getline(stuck, list);) {
    kill(-std::stoi(list), SIGKILL);
  }
  run.join();
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_TRUE(tmp_.Exists("tmp/$pixo$/cat.mag")) << "a killed run cleans nothing";
  EXPECT_FALSE(tmp_.Exists("SORTED/TAMA/CATS.LZH"));

  // The lock died with the run: the next start neither waits nor keeps
  // the left-over work directory.
  RunResult next = Sort("C:\\NEW\\*.LZH");
  EXPECT_EQ(next.status, 0) << next.out << next.err;
  EXPECT_EQ(next.out.find("waiting"), std::string::npos) << next.out;
  EXPECT_TRUE(tmp_.Exists("SORTED/TAMA/CATS.LZH"));
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
}

TEST_F(ReliabilityTest, ControlBytesFromAuthorFieldsNeverReachTheTerminal) {
  tmp_.Write("pics/EVIL.MAG", Mag(std::string(kHostile) + "X"));
  tmp_.Write("pics/BELL.MAG", Mag("\x07\x07\x08\x08\x1b"));
  RunOptions o = Options("C:\\PICS\\*.MAG");
  RunResult r = Execute(program_, o);
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(NoControlBytes(r.out)) << r.out;
  EXPECT_TRUE(NoControlBytes(r.err)) << r.err;
}

TEST_F(ReliabilityTest, ControlBytesInArchiveEntryNamesAreEscapedInWhatTheArchiversPrint) {
  std::string name = std::string("a") + kHostile + "b.mag";
  tmp_.Write("new/EVIL.LZH", Lzh({{name, Mag("TAMA")}, {"..\\" + name, "x"}}));
  tmp_.Write("new/EVIL.ZIP", Zip({{name, Mag("TAMA")}, {"../" + name, "x"}}));
  tmp_.MakeDir("out");
  const std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"LHA.EXE", {"l", tmp_.Path("new/EVIL.LZH")}},
      {"LHA.EXE", {"t", tmp_.Path("new/EVIL.LZH")}},
      {"LHA.EXE", {"e", tmp_.Path("new/EVIL.LZH"), tmp_.Path("out") + "/"}},
      {"PKUNZIP.EXE", {"-v", tmp_.Path("new/EVIL.ZIP")}},
      {"PKUNZIP.EXE", {"-t", tmp_.Path("new/EVIL.ZIP")}},
      {"PKUNZIP.EXE", {tmp_.Path("new/EVIL.ZIP"), tmp_.Path("out") + "/"}},
  };
  for (const auto& [program, args] : runs) {
    RunOptions o;
    o.args = args;
    o.env = BaseEnv("C=" + tmp_.Path());
    RunResult r = Execute(BinPath(program), o);
    EXPECT_TRUE(NoControlBytes(r.err)) << program << " " << args[0] << ": " << r.err;
    EXPECT_TRUE(NoControlBytes(r.out)) << program << " " << args[0] << ": " << r.out;
  }
}

}  // namespace
}  // namespace pixo::e2e
