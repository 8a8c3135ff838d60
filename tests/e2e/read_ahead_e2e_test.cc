// Reading ahead changes nothing that a run shows: over a collection with
// bad entries among good ones, a run with the next files read ahead
// writes the same standard output and standard error, byte for byte, ends
// with the same status and leaves the same trees as a run without.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

std::string Mag(const std::string& author, size_t size) {
  return test_support::MagWithAuthor(author, {.end_mark = false, .pad = ' ', .size = size});
}

// What a run showed and left.
struct Seen {
  int status = -1;
  std::string out;
  std::string err;
  std::string sources;
  std::string sorted;
  std::string sorted_bytes;  // every file below SORTED, in name order
};

std::string BytesBelow(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    if (e.is_regular_file()) files[e.path().string()] = ReadFile(e.path().string());
  }
  std::string all;
  for (const auto& [path, bytes] : files) all += path + "\n" + bytes;
  return all;
}

struct Mode {
  const char* what;
  std::vector<std::string> args;
  bool second_run;  // run once first, then compare the run over what it filed
};

class ReadAheadE2eTest : public ::testing::TestWithParam<Mode> {
 protected:
  // A fresh collection C:\NEW and an empty C:\SORTED: good images of
  // several authors, the small ones of the read-ahead's whole reads and
  // large ones read on past its first bytes, and among them an empty
  // file, a short one, a file nobody may read, a directory, a FIFO, a
  // dangling link and a link of another owner.
  void MakeCollection() {
    std::filesystem::remove_all(tmp_.Path("NEW"));
    std::filesystem::remove_all(tmp_.Path("SORTED"));
    tmp_.MakeDir("NEW");
    const char* authors[] = {"Tama", "Mike", "Pochi", "Kuro"};
    for (int k = 0; k < 40; ++k) {
      std::string name = "IMG" + std::to_string(100 + k) + ".MAG";
      if (k % 3 == 0) name = "img" + std::to_string(100 + k) + ".mag";
      tmp_.Write("NEW/" + name,
                 Mag(authors[k % 4], static_cast<size_t>(k % 5 == 0 ? 40000 + k : 700 + 97 * k)));
    }
    tmp_.Write("NEW/EMPTY.MAG", "");
    tmp_.Write("NEW/SHORT.MAG", std::string(50, 'x'));
    tmp_.Write("NEW/LOCKED.MAG", Mag("Tama", 900));
    ASSERT_EQ(chmod(tmp_.Path("NEW/LOCKED.MAG").c_str(), 0), 0);
    tmp_.MakeDir("NEW/FOLDER.MAG");
    ASSERT_EQ(mkfifo(tmp_.Path("NEW/FIFO.MAG").c_str(), 0644), 0);
    ASSERT_EQ(symlink("NOWHERE.MAG", tmp_.Path("NEW/DANGLE.MAG").c_str()), 0);
    tmp_.Write("UPLOAD.SRC", Mag("Mike", 800));
    ASSERT_EQ(symlink("../UPLOAD.SRC", tmp_.Path("NEW/UPLOAD.MAG").c_str()), 0);
    // Another user's link is refused; without root it is this user's own
    // and followed, in both runs alike.
    if (geteuid() == 0) {
      ASSERT_EQ(lchown(tmp_.Path("NEW/UPLOAD.MAG").c_str(), 4242, 4242), 0);
    }
  }

  Seen Run(const Mode& mode, const std::string& read_ahead) {
    MakeCollection();
    RunOptions o;
    o.args = mode.args;
    o.env = BaseEnv("C=" + tmp_.Path(), {{"PIXO_READ_AHEAD", read_ahead}});
    o.cwd = tmp_.Path();
    if (mode.second_run) (void)Execute(program_, o);
    RunResult r = Execute(program_, o);
    return {r.status,
            r.out,
            r.err,
            ListTree(tmp_.Path("NEW")),
            ListTree(tmp_.Path("SORTED")),
            BytesBelow(tmp_.Path("SORTED"))};
  }

  TempDir tmp_;
  std::string program_ = InstallPixo(tmp_, "");
};

TEST_P(ReadAheadE2eTest, ARunShowsAndLeavesTheSameWithFilesReadAheadAsWithout) {
  const Mode& mode = GetParam();
  const Seen alone = Run(mode, "0");
  if (mode.second_run) {
    EXPECT_NE(alone.out.find("stay at directory!"), std::string::npos);
  }
  EXPECT_NE(alone.err.find("shorter than 128 bytes"), std::string::npos) << alone.err;
  for (const char* in_flight : {"1", "8", "64"}) {
    SCOPED_TRACE(std::string(mode.what) + ", files in flight " + in_flight);
    const Seen ahead = Run(mode, in_flight);
    EXPECT_EQ(ahead.status, alone.status);
    EXPECT_EQ(ahead.out, alone.out);
    EXPECT_EQ(ahead.err, alone.err);
    EXPECT_EQ(ahead.sources, alone.sources);
    EXPECT_EQ(ahead.sorted, alone.sorted);
    EXPECT_TRUE(ahead.sorted_bytes == alone.sorted_bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ReadAheadE2eTest,
    ::testing::Values(Mode{"a first run", {"-dC:\\SORTED", "C:\\NEW\\*.MAG"}, false},
                      Mode{"a second run", {"-dC:\\SORTED", "C:\\NEW\\*.MAG"}, true},
                      Mode{"a move", {"-m", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, false},
                      Mode{"a start number", {"-c17", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, false},
                      Mode{"companions", {"-a", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, true}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name) {
        if (c == ' ') c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace pixo::e2e
