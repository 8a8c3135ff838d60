// What a filed file keeps on the host: its host name (where it shows as
// the same short name in the target directory), its exact modification
// time (to the nanosecond, also before 1980 and after 2107) and its
// permission bits, in every road that files: batch copy and move, archive
// mode and the filer's copy and move keys. The DOS view of the target shows
// the short names of the sources, and a second run finds each file filed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"
#include "testing/local_time.h"

namespace pixo::e2e {
namespace {

using pixo_testing::LocalTime;

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Mag(const std::string& author, char fill) {
  return test_support::MagWithAuthor(author, {.pad = ' ', .size = 328, .fill = fill});
}

struct Source {
  std::string host;    // the name in C:\NEW
  std::string author;  // of the image (in archive mode: of the image inside)
  timespec mtime;
  mode_t mode;
  // Where it is filed below C:\SORTED: in batch mode, in the filer. A
  // name without '/' sits in the destination itself; "*" stands for the
  // source's short name (its host name would show otherwise there).
  std::string batch_target;
  std::string filer_target;
};

// The names people have: a long name, a Japanese one, lower case, a
// leading dot, case twins, spaces; twins filed apart (bird.mag would show
// as BIRD.MAG alone); OWL.MAG, which a different file of that name in the
// destination sends to OWL.000. Times: a fraction of an odd second, 1975,
// 2110; modes from private to read-only.
std::vector<Source> Collection() {
  const std::string kLong = "a very long file name for small64.MAG";
  return {
      {kLong,
       "ABCDEFGH",
       {LocalTime(2001, 2, 3, 4, 5, 7), 900000000},
       0600,
       "ABCDEFGH/" + kLong,
       kLong},
      {"pat16.mag",
       "Tama",
       {LocalTime(1975, 6, 7, 8, 9, 10), 123456789},
       0640,
       "Tama/pat16.mag",
       "pat16.mag"},
      {".hidden.MAG",
       "Tama",
       {LocalTime(2110, 1, 2, 3, 4, 5), 500000001},
       0600,
       "Tama/.hidden.MAG",
       ".hidden.MAG"},
      {"CAT.MAG", "Tama", {LocalTime(2020, 5, 6, 7, 8, 9), 1}, 0444, "Tama/CAT.MAG", "CAT.MAG"},
      {"cat.mag", "Tama", {LocalTime(2020, 5, 6, 7, 8, 11), 2}, 0644, "Tama/cat.mag", "cat.mag"},
      {"My Cat.MAG",
       "Pochi",
       {LocalTime(1999, 9, 9, 9, 9, 9), 999},
       0755,
       "Pochi/My Cat.MAG",
       "My Cat.MAG"},
      {"my cat.mag",
       "Pochi",
       {LocalTime(1999, 9, 9, 9, 9, 8), 0},
       0700,
       "Pochi/my cat.mag",
       "my cat.mag"},
      {"BIRD.MAG", "Tama", {LocalTime(2010, 1, 1, 1, 1, 1), 10}, 0664, "Tama/BIRD.MAG", "BIRD.MAG"},
      {"bird.mag", "Pochi", {LocalTime(2010, 1, 1, 1, 1, 3), 30}, 0604, "Pochi/*", "bird.mag"},
      {"owl.mag", "Tama", {LocalTime(2015, 3, 3, 3, 3, 3), 300}, 0640, "Tama/OWL.000", "OWL.000"},
  };
}

// The same as archives: each image in a ZIP of the same base name, and an
// archive with a Japanese name ("たまの作品集.zip").
std::vector<Source> Archives() {
  std::vector<Source> sources = Collection();
  for (Source& s : sources) {
    for (std::string* name : {&s.host, &s.batch_target}) {
      bool upper = name->back() == 'G';
      size_t dot = name->rfind('.');
      if (dot != std::string::npos && name->substr(dot + 1) != "000") {
        name->replace(dot + 1, 3, upper ? "ZIP" : "zip");
      }
    }
  }
  sources.push_back(
      {"\xe3\x81\x9f\xe3\x81\xbe\xe3\x81\xae\xe4\xbd\x9c\xe5\x93\x81\xe9\x9b\x86.zip",
       "Tama",
       {LocalTime(2003, 4, 5, 6, 7, 9), 450000000},
       0600,
       "Tama/\xe3\x81\x9f\xe3\x81\xbe\xe3\x81\xae\xe4\xbd\x9c\xe5\x93\x81\xe9\x9b\x86.zip",
       ""});
  return sources;
}

class HostKeepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n");
    std::string viewer = tmp_.Write("tools/VIEW.EXE", "#!/bin/sh\nexit 0\n");
    chmod(viewer.c_str(), 0755);
  }

  // Writes the sources into new/: the images as they are, or each one in
  // an archive whose image names the author. Notes the short name each
  // source shows in C:\NEW.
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
    for (const Source& s : sources) {
      std::string dos = DosPathOf("new/" + s.host);
      ASSERT_EQ(dos.substr(0, 7), "C:\\NEW\\") << s.host;
      short_name_[s.host] = dos.substr(7);
    }
  }

  // A different file where owl.mag is going, so that it takes OWL.000.
  void BlockOwl(const std::string& dir) { tmp_.Write("SORTED/" + dir + "OWL.MAG", "other"); }

  RunResult Pixo(std::vector<std::string> args, const std::string& keys = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;"}});
    o.cwd = tmp_.Path();
    if (!keys.empty()) o.stdin_bytes = keys;
    return Execute(program_, o);
  }

  // What pixopath -w says of a host path below the temporary directory.
  std::string DosPathOf(const std::string& rel) {
    RunOptions o;
    o.args = {"-w", tmp_.Path(rel)};
    o.env = BaseEnv("C=" + tmp_.Path());
    RunResult r = Execute("pixopath", o);
    EXPECT_EQ(r.status, 0) << rel << ": " << r.err;
    return r.out.empty() ? r.out : r.out.substr(0, r.out.size() - 1);
  }

  // The names a DOS directory search of C:\SORTED\dir (DOS form) finds.
  std::set<std::string> SearchNames(const std::string& dos_dir) {
    RunOptions o;
    o.args = {"ls", "C:\\SORTED\\" + dos_dir + "*.*", "3F"};
    o.env = BaseEnv("C=" + tmp_.Path());
    o.cwd = tmp_.Path();
    std::set<std::string> names;
    for (const std::string& line : Lines(Execute("dosprobe", o).out)) {
      if (line.substr(0, 4) != "end ") names.insert(line.substr(0, line.find(' ')));
    }
    return names;
  }

  // The host path (below SORTED/) of a source's copy.
  std::string TargetOf(const Source& s, bool filer) {
    std::string target = filer ? s.filer_target : s.batch_target;
    if (target.size() >= 1 && target.back() == '*') {
      target.replace(target.size() - 1, 1, short_name_[s.host]);
    }
    return target;
  }

  // Every source filed at its host name with its bytes, time and mode;
  // the DOS view of each target directory shows the sources' short names.
  void ExpectFiled(const std::vector<Source>& sources, bool filer = false) {
    std::map<std::string, std::set<std::string>> shown;  // DOS directory: names
    for (const Source& s : sources) {
      std::string target = TargetOf(s, filer);
      SCOPED_TRACE(s.host + " -> " + target);
      std::string path = tmp_.Path("SORTED/" + target);
      struct stat st = {};
      ASSERT_EQ(stat(path.c_str(), &st), 0);
      EXPECT_EQ(ReadFile(path), written_[s.host]);
      EXPECT_EQ(st.st_mtim.tv_sec, s.mtime.tv_sec);
      EXPECT_EQ(st.st_mtim.tv_nsec, s.mtime.tv_nsec);
      EXPECT_EQ(st.st_mode & 07777, s.mode);
      std::string dos = DosPathOf("SORTED/" + target);
      size_t leaf = dos.rfind('\\') + 1;
      std::string expected =
          target.substr(target.size() - 4) == ".000"
              ? short_name_[s.host].substr(0, short_name_[s.host].find('.')) + ".000"
              : short_name_[s.host];
      EXPECT_EQ(dos.substr(leaf), expected);
      shown[dos.substr(10, leaf - 10)].insert(expected);
    }
    for (auto& [dir, names] : shown) {
      std::set<std::string> found = SearchNames(dir);
      found.erase("OWL.MAG");  // the files that were there before
      found.erase("OWL.ZIP");
      EXPECT_EQ(found, names) << "C:\\SORTED\\" << dir;
    }
  }

  // A second run prints " stay at directory!" for every file, nothing else.
  static void ExpectOnlyStays(const RunResult& r, size_t files) {
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines = Lines(r.out);
    for (const std::string& line : lines) {
      EXPECT_NE(line.find(" stay at directory!"), std::string::npos) << line;
    }
    EXPECT_EQ(lines.size(), files) << r.out;
  }

  TempDir tmp_;
  std::string program_;
  std::map<std::string, std::string> written_;
  std::map<std::string, std::string> short_name_;
};

TEST_F(HostKeepsTest, BatchCopyKeepsNamesTimesAndModes) {
  WriteSources(Collection());
  BlockOwl("Tama/");
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(Collection());
  ExpectOnlyStays(Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"}), Collection().size());
}

TEST_F(HostKeepsTest, BatchMoveKeepsNamesTimesAndModes) {
  std::vector<Source> sources = Collection();
  WriteSources(sources);
  BlockOwl("Tama/");
  RunResult r = Pixo({"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // sources kept by their modes were not moved
  ExpectFiled(sources);
  // The read-only and the hidden source are not moved; the others are gone.
  for (const Source& s : sources) {
    EXPECT_EQ(tmp_.Exists("new/" + s.host), s.mode == 0444 || s.host[0] == '.') << s.host;
  }
  // The same sources once more: all of them are there already, and stay.
  WriteSources(sources);
  ExpectOnlyStays(Pixo({"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}), sources.size());
  for (const Source& s : sources) EXPECT_TRUE(tmp_.Exists("new/" + s.host)) << s.host;
}

TEST_F(HostKeepsTest, ArchiveModeKeepsNamesTimesAndModes) {
  std::vector<Source> sources = Archives();
  WriteSources(sources, /*archives=*/true);
  tmp_.Write("SORTED/Tama/OWL.ZIP", "other");
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.ZIP"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  ExpectFiled(sources);
  ExpectOnlyStays(Pixo({"-dC:\\SORTED", "C:\\NEW\\*.ZIP"}), sources.size());
}

TEST_F(HostKeepsTest, FilerCopyAndMoveKeepNamesTimesAndModes) {
  // The filer files into the destination itself, in the order of the
  // search: y for the first five, m for the other five.
  std::vector<Source> sources = Collection();
  WriteSources(sources);
  BlockOwl("");
  RunResult r = Pixo({"-f", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, "yyyyymmmmm");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, "file copying now!"), sources.size()) << r.out;
  ExpectFiled(sources, /*filer=*/true);
  std::set<std::string> copied = {"AVER~GMW.MAG", "BIRD.MAG", short_name_["bird.mag"], "CAT.MAG",
                                  short_name_["cat.mag"]};
  for (const Source& s : sources) {
    EXPECT_EQ(tmp_.Exists("new/" + s.host), copied.count(short_name_[s.host]) == 1) << s.host;
  }
  // Once more, with y for each: every file stays, none is copied.
  WriteSources(sources);
  r = Pixo({"-f", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, std::string(sources.size(), 'y'));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(Count(r.out, " stay at directory!\n"), sources.size()) << r.out;
  EXPECT_EQ(Count(r.out, "file copying now!"), 0u) << r.out;
}

TEST_F(HostKeepsTest, CompanionsCarryTheirNamesToo) {
  WriteSources({{"pat16.mag", "Tama", {LocalTime(1975, 6, 7, 8, 9, 10), 5}, 0640, "", ""}});
  std::string doc = tmp_.Write("new/pat16.doc", "notes");
  timespec times[2] = {{LocalTime(2110, 1, 1, 0, 0, 1), 7}, {LocalTime(2110, 1, 1, 0, 0, 1), 7}};
  ASSERT_EQ(utimensat(AT_FDCWD, doc.c_str(), times, 0), 0);
  ASSERT_EQ(chmod(doc.c_str(), 0600), 0);
  RunResult r = Pixo({"-a", "-dC:\\SORTED", "C:\\NEW\\PAT16.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ListTree(tmp_.Path("SORTED/Tama")), "f 600 5 pat16.doc\nf 640 328 pat16.mag\n");
  struct stat st = {};
  ASSERT_EQ(stat(tmp_.Path("SORTED/Tama/pat16.doc").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, times[0].tv_sec);
  EXPECT_EQ(st.st_mtim.tv_nsec, 7);
  ExpectOnlyStays(Pixo({"-a", "-dC:\\SORTED", "C:\\NEW\\PAT16.MAG"}), 2);
}

TEST_F(HostKeepsTest, AFifoAtTheCarriedNameLeavesTheDosName) {
  WriteSources({{"pat16.mag", "Tama", {LocalTime(1975, 6, 7, 8, 9, 10), 5}, 0640, "", ""}});
  tmp_.MakeDir("SORTED/Tama");
  ASSERT_EQ(mkfifo(tmp_.Path("SORTED/Tama/pat16.mag").c_str(), 0600), 0);
  RunResult r = Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(ReadFile(tmp_.Path("SORTED/Tama/PAT16.MAG")), written_["pat16.mag"]);
  ExpectOnlyStays(Pixo({"-dC:\\SORTED", "C:\\NEW\\*.MAG"}), 1);
}

}  // namespace
}  // namespace pixo::e2e
