// What a filed file keeps on the host: its exact modification time (to the
// nanosecond, also before 1980 and after 2107) and its permission bits, in
// every road that files: batch copy and move, archive mode and the filer's
// copy and move keys. A second run finds each file filed and leaves it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

time_t Local(int year, int mon, int day, int h, int m, int s) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = mon - 1;
  t.tm_mday = day;
  t.tm_hour = h;
  t.tm_min = m;
  t.tm_sec = s;
  t.tm_isdst = -1;
  return mktime(&t);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string Mag(const std::string& author, char fill) {
  std::string header = "MAKI02  PYTN " + author + "\x1a";
  header.resize(128, ' ');
  return header + std::string(200, fill);
}

struct Source {
  std::string host;    // the name in the source directory
  std::string author;  // of the image (in archive mode: of the image inside)
  timespec mtime;
  mode_t mode;
  std::string target;  // where it is filed, below the destination
};

// The collection: an odd second with a fraction, 1975, 2110, and modes
// from private to executable and read-only.
std::vector<Source> Collection() {
  return {
      {"cat.mag", "Tama", {Local(2001, 2, 3, 4, 5, 7), 900000000}, 0600, "Tama/CAT.MAG"},
      {"dog.mag", "Pochi", {Local(1975, 6, 7, 8, 9, 10), 123456789}, 0640, "Pochi/DOG.MAG"},
      {"owl.mag", "Tama", {Local(2110, 1, 2, 3, 4, 5), 500000001}, 0755, "Tama/OWL.MAG"},
      {"bat.mag", "Pochi", {Local(2020, 5, 6, 7, 8, 9), 1}, 0444, "Pochi/BAT.MAG"},
  };
}

class HostKeepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n");
    std::string viewer = tmp_.Write("tools/VIEW.EXE", "#!/bin/sh\nexit 0\n");
    chmod(viewer.c_str(), 0755);
  }

  // Writes the sources into new/: the images as they are, or each one
  // in an archive of the same name, whose image names the author.
  void WriteSources(const std::vector<Source>& sources, bool archives = false) {
    char fill = 'a';
    for (const Source& s : sources) {
      std::string bytes = Mag(s.author, fill++);
      if (archives) bytes = Zip({{"PIC.MAG", bytes}});
      std::string path = tmp_.Write("new/" + s.host, bytes);
      timespec times[2] = {s.mtime, s.mtime};
      ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
      ASSERT_EQ(chmod(path.c_str(), s.mode), 0);
      written_[s.host] = bytes;
    }
  }

  RunResult Pixo(std::vector<std::string> args, const std::string& keys = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;"}});
    o.cwd = tmp_.Path();
    if (!keys.empty()) o.stdin_bytes = keys;
    return Execute(program_, o);
  }

  // Every source filed at its target with its bytes, time and mode.
  void ExpectFiled(const std::vector<Source>& sources) {
    for (const Source& s : sources) {
      std::string target = tmp_.Path("SORTED/" + s.target);
      struct stat st = {};
      ASSERT_EQ(stat(target.c_str(), &st), 0) << s.host << " -> " << s.target;
      EXPECT_EQ(ReadFile(target), written_[s.host]) << s.target;
      EXPECT_EQ(st.st_mtim.tv_sec, s.mtime.tv_sec) << s.target;
      EXPECT_EQ(st.st_mtim.tv_nsec, s.mtime.tv_nsec) << s.target;
      EXPECT_EQ(st.st_mode & 07777, s.mode) << s.target;
    }
  }

  // A second run prints " stay at directory!" for every file, nothing else.
  static void ExpectOnlyStays(const RunResult& r, size_t files) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::istringstream in(r.out);
    size_t stays = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.size() > 20 && line.substr(line.size() - 19) == " stay at directory!") {
        ++stays;
      } else {
        ADD_FAILURE() << "not a stay: " << line;
      }
    }
    EXPECT_EQ(stays, files) << r.out;
  }

  TempDir tmp_;
  std::string program_;
  std::map<std::string, std::string> written_;
};

TEST_F(HostKeepsTest, BatchCopyKeepsTimesAndModes) {
  WriteSources(Collection());
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(Collection());
  ExpectOnlyStays(Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"}), Collection().size());
}

TEST_F(HostKeepsTest, BatchMoveKeepsTimesAndModes) {
  std::vector<Source> sources = Collection();
  WriteSources(sources);
  RunResult r = Pixo({"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(sources);
  // The read-only source is not moved; the others are gone.
  for (const Source& s : sources) EXPECT_EQ(tmp_.Exists("new/" + s.host), s.mode == 0444) << s.host;
  // The same sources once more: all of them are there already.
  WriteSources(sources);
  ExpectOnlyStays(Pixo({"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}), sources.size());
  for (const Source& s : sources) EXPECT_TRUE(tmp_.Exists("new/" + s.host)) << s.host;
}

TEST_F(HostKeepsTest, ArchiveModeKeepsTimesAndModes) {
  std::vector<Source> sources = Collection();
  for (Source& s : sources) {
    s.host.replace(s.host.size() - 3, 3, "zip");
    s.target.replace(s.target.size() - 3, 3, "ZIP");
  }
  WriteSources(sources, /*archives=*/true);
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.ZIP"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(sources);
  ExpectOnlyStays(Pixo({"-dC:\\SORTED", "C:\\NEW\\*.ZIP"}), sources.size());
}

TEST_F(HostKeepsTest, FilerCopyAndMoveKeepTimesAndModes) {
  // The filer files into the destination itself; y for the first two
  // pictures (in the order of the search), m for the others.
  std::vector<Source> sources = Collection();
  for (Source& s : sources) s.target = s.target.substr(s.target.find('/') + 1);
  WriteSources(sources);
  RunResult r = Pixo({"-f", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, "yymm");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(sources);
  // BAT and CAT were copied, DOG and OWL moved.
  EXPECT_TRUE(tmp_.Exists("new/bat.mag"));
  EXPECT_TRUE(tmp_.Exists("new/cat.mag"));
  EXPECT_FALSE(tmp_.Exists("new/dog.mag"));
  EXPECT_FALSE(tmp_.Exists("new/owl.mag"));
  // Once more, with y for each: every file stays, none is copied.
  WriteSources(sources);
  r = Pixo({"-f", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, "yyyy");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, " stay at directory!\n"), sources.size()) << r.out;
  EXPECT_EQ(Count(r.out, "file copying now!"), 0u) << r.out;
}

}  // namespace
}  // namespace pixo::e2e
