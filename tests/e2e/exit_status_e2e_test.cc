// What a run's exit status and its lines say about the files it was
// given: one bad entry never ends the run, and the status tells a script
// whether everything asked for was done.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

namespace fs = std::filesystem;

std::string Mag(const std::string& author) {
  std::string h = test_support::EncoderMagHeader(author, "drawn in 1994");
  h.resize(600, '\x55');
  return h;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Drive C: is the temporary directory: pixo in C:\PROG, the pictures in
// C:\PICS, where the run starts, the temporary base C:\TMP.
class ExitStatusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixo(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n");
    tmp_.MakeDir("pics");
  }

  RunResult Run(std::vector<std::string> args, const std::string& drives = "") {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv(drives.empty() ? "C=" + tmp_.Path() : drives, {{"TMP", "C:\\TMP"}});
    o.cwd = tmp_.Path("pics");
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string program_;
};

// A directory matched by the pattern, an empty image, a file whose read
// fails and one that cannot be opened, among good images: every good image
// is filed in the one run, each bad entry is left as it is with one line on
// standard error, and the run ends with the first failure's status.
TEST_F(ExitStatusTest, OneRunFilesEveryGoodImagePastTheBadEntries) {
  tmp_.Write("pics/A.MAG", Mag("Tama"));
  tmp_.Write("pics/B.MAG", "");
  // Reading a process's memory at offset 0 fails with EIO, also for root.
  ASSERT_EQ(symlink("/proc/self/mem", tmp_.Path("pics/C.MAG").c_str()), 0);
  tmp_.MakeDir("pics/D.MAG");
  tmp_.Write("pics/E.MAG", Mag("Kuro"));
  // A file without read permission cannot be opened, except by root, who
  // reads it like any other: then it is one more good image.
  const bool unreadable = geteuid() != 0;
  ASSERT_EQ(chmod(tmp_.Write("pics/F.MAG", Mag("Tama")).c_str(), 0), 0);
  tmp_.Write("pics/G.MAG", Mag("Tama"));

  RunResult r = Run({"-dC:\\SORTED", "*"});

  EXPECT_EQ(r.status, 2) << r.out << r.err;  // B.MAG's, the first failure
  std::vector<std::string> filed;
  for (const auto& e : fs::recursive_directory_iterator(tmp_.Path("SORTED"))) {
    if (e.is_regular_file()) filed.push_back(fs::relative(e.path(), tmp_.Path("SORTED")));
  }
  std::sort(filed.begin(), filed.end());
  std::vector<std::string> good = {"Kuro/E.MAG", "Tama/A.MAG", "Tama/F.MAG", "Tama/G.MAG"};
  if (unreadable) good.erase(good.begin() + 2);
  EXPECT_EQ(filed, good) << r.err;
  EXPECT_EQ(tmp_.Read("pics/B.MAG"), "");
  // The line the system prints for a file it cannot open, once a file.
  int runtime_errors = 0;
  for (const std::string& line : Lines(r.out)) {
    runtime_errors += line == "Runtime error 5 at ClassifyByAuthor/open";
  }
  EXPECT_EQ(runtime_errors, unreadable ? 2 : 1) << r.out;

  std::vector<std::string> said = {
      "pixo: C:\\PICS\\B.MAG (" + tmp_.Path("pics/B.MAG") + ") is shorter than 128 bytes (0)",
      "pixo: C:\\PICS\\C.MAG (" + tmp_.Path("pics/C.MAG") + ") cannot be read: ",
      "pixo: C:\\PICS\\D.MAG (" + tmp_.Path("pics/D.MAG") + ") cannot be opened: ",
  };
  if (unreadable) {
    said.push_back("pixo: C:\\PICS\\F.MAG (" + tmp_.Path("pics/F.MAG") + ") cannot be opened: ");
  }
  const std::vector<std::string> lines = Lines(r.err);
  ASSERT_EQ(lines.size(), said.size() + 1) << r.err;
  for (size_t k = 0; k < said.size(); ++k) {
    EXPECT_EQ(lines[k].rfind(said[k], 0), 0u) << lines[k];
    EXPECT_TRUE(lines[k].ends_with("; the file is left as it is and the run goes on")) << lines[k];
  }
  const int copied = unreadable ? 3 : 4;
  EXPECT_EQ(lines.back(), "pixo: summary: " + std::to_string(copied) +
                              " copied, 0 moved, 0 stayed, 0 not copied, 0 left out by -s, 0 "
                              "archives unpacked, " +
                              std::to_string(said.size()) +
                              " failed (the first: C:\\PICS\\B.MAG (" + tmp_.Path("pics/B.MAG") +
                              "))");
}

// Each status of the program, from the smallest run that ends with it.
TEST_F(ExitStatusTest, EveryStatusSaysWhatHappened) {
  struct Case {
    const char* what;
    std::function<void(TempDir&)> setup;
    std::vector<std::string> args;
    std::string drives;  // PIXO_DRIVES; empty: C: is the temporary directory
    int status;
    std::string said;  // on standard error
  };
  const std::string long_dest = "-dC:\\" + std::string(76, 'D');
  const Case cases[] = {
      {"everything done",
       [](TempDir& t) { t.Write("pics/A.MAG", Mag("Tama")); },
       {"-dC:\\SORTED", "*"},
       "",
       0,
       "pixo: summary: 1 copied"},
      {"nothing matches in a directory that is there",
       [](TempDir&) {},
       {"-dC:\\SORTED", "*.PI"},
       "",
       0,
       "no file matches C:\\PICS\\*.PI in C:\\PICS"},
      {"a source directory that is not there",
       [](TempDir&) {},
       {"-dC:\\SORTED", "C:\\NOPE\\*.MAG"},
       "",
       1,
       "the directory C:\\NOPE ("},
      {"a file not copied",
       [](TempDir& t) {
         t.Write("pics/A.MAG", Mag("Tama"));
         t.Write("SORTED/Tama/A.MAG", "taken");
         for (int k = 0; k < 10; ++k) t.Write("SORTED/Tama/A.00" + std::to_string(k), "taken");
       },
       {"-dC:\\SORTED", "*"},
       "",
       1,
       "1 not copied"},
      {"an image shorter than its header",
       [](TempDir& t) { t.Write("pics/A.MAG", "MAKI02"); },
       {"-dC:\\SORTED", "*"},
       "",
       2,
       "is shorter than 128 bytes (6)"},
      {"a destination that would not fit",
       [](TempDir&) {},
       {long_dest, "*"},
       "",
       3,
       "more than the 79"},
      {"a run lock that is a link",
       [](TempDir& t) {
         t.MakeDir("tmp");
         symlink(t.Path("elsewhere").c_str(), t.Path("tmp/$pixo$.lck").c_str());
       },
       {"-dC:\\SORTED", "*"},
       "",
       5,
       "pixo: the run lock C:\\TMP\\$pixo$.lck ("},
      {"no pixo.def",
       [](TempDir& t) { fs::remove(t.Path("prog/pixo.def")); },
       {"-dC:\\SORTED", "*"},
       "",
       78,
       "pixo.def ("},
      {"drives that cannot be used",
       [](TempDir&) {},
       {"-dC:\\SORTED", "*"},
       "C=relative/dir",
       78,
       "PIXO_DRIVES"},
      {"a full destination disk",
       [](TempDir& t) { t.Write("pics/A.MAG", Mag("Tama")); },
       {"-dC:\\SORTED", "*"},
       "",
       101,
       "(the run ends with status 101)"},
      {"a debug file that cannot be made",
       [](TempDir& t) {
         t.Write("pics/A.MAG", Mag("Tama"));
         t.MakeDir("pics/pixo.deb");
       },
       {"-#", "-dC:\\SORTED", "A.MAG"},
       "",
       103,
       "the debug file C:\\PICS\\pixo.deb ("},
      {"a runtime error",
       [](TempDir& t) { t.MakeDir("pics/A.MAG"); },
       {"-dC:\\SORTED", "*"},
       "",
       5,
       ") cannot be opened: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(tmp_.Path("pics"));
    fs::remove_all(tmp_.Path("SORTED"));
    fs::remove_all(tmp_.Path("tmp"));
    tmp_.MakeDir("pics");
    tmp_.Write("prog/pixo.def", "*MAG=VIEW.EXE\r\n");
    c.setup(tmp_);
    std::string drives = c.drives;
    if (c.status == 101) drives = "C=" + tmp_.Path() + ",free=65536";
    RunResult r = Run(c.args, drives);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

}  // namespace
}  // namespace pixo::e2e
