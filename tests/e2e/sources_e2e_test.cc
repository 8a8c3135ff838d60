// Sources are never harmed: one collection goes through batch copy, batch
// move, archive mode (copy and move) and a filer session, and after every
// run each source file that was not moved or deleted on purpose still has
// its bytes, its modification time and its attributes (mode and
// user.DOSATTRIB), while the moved and deleted ones are exactly those meant.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

namespace fs = std::filesystem;

std::string Mag(const std::string& author, char fill) {
  return test_support::MagWithAuthor(author,
                                     {.end_mark = false, .pad = ' ', .size = 700, .fill = fill});
}

std::string Pi(const std::string& author, char fill) {
  return test_support::PiWithAuthor(author,
                                    {.end_mark = false, .pad = ' ', .size = 500, .fill = fill});
}

// What a run must not change about a file.
struct FileState {
  std::string bytes;
  int64_t mtime_ns = 0;
  mode_t mode = 0;
  std::string dos_attributes;  // user.DOSATTRIB, empty when there is none
  bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::string& path) {
  FileState s;
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return s;
  s.bytes = ReadFile(path);
  s.mtime_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.mode = st.st_mode;
  char value[64];
  ssize_t n = getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
  if (n > 0) s.dos_attributes.assign(value, static_cast<size_t>(n));
  return s;
}

// Every file below dir, by its path relative to dir.
std::map<std::string, FileState> Snapshot(const std::string& dir) {
  std::map<std::string, FileState> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) {
      files[fs::relative(e.path(), dir).string()] = StateOf(e.path().string());
    }
  }
  return files;
}

// Drive C: is the temporary directory. The collection is C:\NEW; pixo and
// pixo.def are in C:\PROG, the archivers in C:\TOOLS and the loader in
// C:\BIN (both on PATH), the temporary base is C:\TMP.
class SourcesE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n");
    std::string viewer =
        tmp_.Write("bin/VIEW.EXE", "#!/bin/sh\necho \"$@\" >> " + tmp_.Path("shown.log") + "\n");
    chmod(viewer.c_str(), 0755);
  }

  RunOptions Options(std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.env =
        BaseEnv("C=" + tmp_.Path(),
                {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;C:\\BIN;"}, {"PATH", "/usr/bin:/bin"}});
    o.cwd = tmp_.Path();
    return o;
  }

  // After a run: every source not in `gone` is as it was before the first
  // run, the ones in `gone` are no more, and nothing new appeared.
  void ExpectSources(const std::string& run, const std::set<std::string>& gone) {
    std::map<std::string, FileState> now = Snapshot(tmp_.Path("new"));
    for (const auto& [name, before] : before_) {
      auto it = now.find(name);
      if (gone.count(name)) {
        EXPECT_EQ(it, now.end()) << run << ": " << name << " should be gone";
        continue;
      }
      ASSERT_NE(it, now.end()) << run << ": " << name << " is lost";
      const FileState& after = it->second;
      EXPECT_EQ(after.bytes, before.bytes) << run << ": bytes of " << name;
      EXPECT_EQ(after.mtime_ns, before.mtime_ns) << run << ": date-time of " << name;
      EXPECT_EQ(after.mode, before.mode) << run << ": mode of " << name;
      EXPECT_EQ(after.dos_attributes, before.dos_attributes) << run << ": attributes of " << name;
    }
    for (const auto& [name, state] : now) {
      EXPECT_TRUE(before_.count(name)) << run << ": " << name << " appeared among the sources";
    }
  }

  // The copy of a source made by a run: the same bytes and date-time.
  void ExpectCopy(const std::string& source, const std::string& copy) {
    FileState s = before_.at(source);
    FileState c = StateOf(tmp_.Path(copy));
    EXPECT_EQ(c.bytes, s.bytes) << copy;
    EXPECT_EQ(c.mtime_ns / 2000000000, s.mtime_ns / 2000000000) << copy;
  }

  TempDir tmp_;
  std::string program_;
  std::map<std::string, FileState> before_;
};

TEST_F(SourcesE2eTest, EverySourceNotMovedOrDeletedOnPurposeStaysAsItWas) {
  // The collection. M5.MAG and P3.PI are read-only; M2.MAG has its archive
  // bit cleared and Z.MAG is hidden (where the file system keeps such bits).
  tmp_.Write("new/M1.MAG", Mag("TAMA", '\x11'));
  tmp_.Write("new/M2.MAG", Mag("NEKO", '\x12'));
  tmp_.Write("new/M3.MAG", std::string(200, 't') + "\r\n");  // no image: etc
  tmp_.Write("new/M4.MAG", Mag("TAMA", '\x14'));
  tmp_.Write("new/M5.MAG", Mag("TAMA", '\x15'));
  tmp_.Write("new/P1.PI", Pi("TAMA", '\x21'));
  tmp_.Write("new/P2.PI", Pi("NEKO", '\x22'));
  tmp_.Write("new/P3.PI", Pi("TAMA", '\x23'));
  tmp_.Write("new/CATS.LZH",
             Lzh({{"README.DOC", "drawn in 1993"}, {"CATS\\CAT.MAG", Mag("TAMA", 1)}}));
  tmp_.Write("new/DOCS.LZH", Lzh({{"README.DOC", "no picture here"}}));
  tmp_.Write("new/DOGS.ZIP", Zip({{"pics/dog.pi", Pi("NEKO", 2)}, {"read.me", "woof"}}));
  tmp_.Write("new/NOPIC.ZIP", Zip({{"read.me", "nothing to see"}}));
  tmp_.Write("new/README.DOC", "the collection\r\n");
  tmp_.Write("new/SUB/S.MAG", Mag("TAMA", '\x16'));
  chmod(tmp_.Path("new/M5.MAG").c_str(), 0444);
  chmod(tmp_.Path("new/P3.PI").c_str(), 0444);
  if (XattrsWork()) {
    ASSERT_EQ(setxattr(tmp_.Path("new/M2.MAG").c_str(), "user.DOSATTRIB", "0x0", 3, 0), 0);
    tmp_.Write("new/Z.MAG", Mag("TAMA", '\x19'));
    ASSERT_EQ(setxattr(tmp_.Path("new/Z.MAG").c_str(), "user.DOSATTRIB", "0x22", 4, 0), 0);
  }
  // Every source dated long ago, on an odd second, with nanoseconds: a copy
  // or a touch that changed the source would show.
  for (const auto& e : fs::recursive_directory_iterator(tmp_.Path("new"))) {
    if (!e.is_regular_file()) continue;
    struct timespec times[2] = {{981173045, 123456789}, {981173045, 123456789}};  // 2001-02-03
    ASSERT_EQ(utimensat(AT_FDCWD, e.path().c_str(), times, 0), 0);
  }
  before_ = Snapshot(tmp_.Path("new"));

  // Batch copy of the images: every source stays.
  RunResult copy = Execute(program_, Options({"-dC:\\SORTED", "C:\\NEW\\*.MAG"}));
  EXPECT_EQ(copy.status, 0) << copy.out << copy.err;
  ExpectSources("copy", {});
  ExpectCopy("M1.MAG", "SORTED/TAMA/M1.MAG");
  ExpectCopy("M3.MAG", "SORTED/etc/M3.MAG");

  // Batch move onto the identical copies: each stays at its directory, and
  // so does its source.
  RunResult again = Execute(program_, Options({"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}));
  EXPECT_EQ(again.status, 0) << again.out << again.err;
  EXPECT_NE(again.out.find("C:\\NEW\\M1.MAG stay at directory!"), std::string::npos) << again.out;
  ExpectSources("move onto identical copies", {});

  // Batch move of the PI images: the read-only one is not moved.
  std::set<std::string> gone = {"P1.PI", "P2.PI"};
  RunResult move = Execute(program_, Options({"-m", "-dC:\\SORTED", "C:\\NEW\\*.PI"}));
  EXPECT_EQ(move.status, 1) << move.out << move.err;  // one source was not moved
  EXPECT_NE(move.out.find("Not Moved!"), std::string::npos) << move.out;
  ExpectSources("move", gone);
  ExpectCopy("P1.PI", "SORTED/TAMA/P1.PI");
  ExpectCopy("P2.PI", "SORTED/NEKO/P2.PI");
  ExpectCopy("P3.PI", "SORTED/TAMA/P3.PI");

  // Archive mode, copying the LZH archives: the one without an image is
  // skipped, and both stay.
  RunResult lzh = Execute(program_, Options({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}));
  EXPECT_EQ(lzh.status, 1) << lzh.out << lzh.err;  // an archive without an image
  ExpectSources("LZH archives", gone);
  ExpectCopy("CATS.LZH", "SORTED/TAMA/CATS.LZH");

  // Archive mode, moving the ZIP archives: only the filed one goes.
  gone.insert("DOGS.ZIP");
  RunResult zip = Execute(program_, Options({"-m", "-dC:\\SORTED", "C:\\NEW\\*.ZIP"}));
  EXPECT_EQ(zip.status, 1) << zip.out << zip.err;  // an archive without an image
  ExpectSources("ZIP archives", gone);
  ExpectCopy("DOGS.ZIP", "SORTED/NEKO/DOGS.ZIP");
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$")) << "the work directory is gone";

  // A filer session: M1 copied, M2 passed, M3 deleted, M4 moved, back from
  // M5 over the two to M2, help there, quit.
  PtyResult filer = ExecuteInPty(program_, Options({"-f", "-dC:\\FILED", "C:\\NEW\\*.MAG"}),
                                 {"y", "n", "d", "m", "b", "?", "q"});
  ASSERT_FALSE(filer.timed_out) << filer.screen;
  EXPECT_EQ(filer.status, 0) << filer.screen;
  EXPECT_TRUE(filer.mode_restored);
  EXPECT_NE(filer.screen.find("filer mode help message"), std::string::npos) << filer.screen;
  gone.insert({"M3.MAG", "M4.MAG"});
  ExpectSources("filer", gone);
  ExpectCopy("M1.MAG", "FILED/M1.MAG");
  ExpectCopy("M4.MAG", "FILED/M4.MAG");
  EXPECT_FALSE(tmp_.Exists("FILED/M2.MAG"));
  EXPECT_FALSE(tmp_.Exists("FILED/M3.MAG"));
}

}  // namespace
}  // namespace pixo::e2e
