// --dry-run on real trees: every run is made twice, first with --dry-run and
// then for real, on the same tree. The two say the same on standard output
// and end with the same status, and the dry run leaves every host entry
// outside the work directory as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

std::string Mag(const std::string& author, char fill) {
  return test_support::MagWithAuthor(author, {.size = 600, .fill = fill});
}

std::string Pi(const std::string& author, char fill) {
  return test_support::PiWithAuthor(author, {.size = 400, .fill = fill});
}

// Drive C: is the temporary directory: the collection in C:\NEW, pixo and
// pixo.def in C:\PROG, the archivers in C:\TOOLS, the temporary base C:\TMP.
class DryRunE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ =
        InstallPixoWithArchivers(tmp_,
                                 "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\n; Tama signs in three ways\r\n"
                                 "TAMA,Tama,tama,TAMA-CHAN\r\n");
  }

  RunOptions Options(std::vector<std::string> args) {
    RunOptions o;
    o.args = std::move(args);
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", "C:\\TOOLS;"}});
    o.cwd = tmp_.Path();
    return o;
  }

  // Everything on drive C: but pixo's own: the work directory and the run
  // lock beside it, and the temporary base that holds them; and the
  // programs, whose megabytes would take seconds to read each time.
  std::string Tree() {
    return TreeState(tmp_.Path(), {"tmp/$pixo$", "tmp/$pixo$.lck", "tmp", "prog/pixo",
                                   "tools/LHA.EXE", "tools/PKUNZIP.EXE"});
  }

  // The run with --dry-run (placed at `at` among the arguments), then the
  // same run for real. Returns the real run.
  // With keys, both runs read them from standard input.
  RunResult DryThenReal(const std::vector<std::string>& args, size_t at = 0,
                        std::optional<std::string> keys = std::nullopt) {
    std::vector<std::string> dry_args = args;
    dry_args.insert(dry_args.begin() + static_cast<long>(std::min(at, args.size())), "--dry-run");
    std::string before = Tree();
    RunOptions dry_options = Options(dry_args);
    dry_options.stdin_bytes = keys;
    RunResult dry = Execute(program_, dry_options);
    EXPECT_EQ(Tree(), before) << "the dry run changed the tree";
    EXPECT_FALSE(tmp_.Exists("tmp/$pixo$")) << "the work directory was left";
    RunOptions real_options = Options(args);
    real_options.stdin_bytes = keys;
    RunResult real = Execute(program_, real_options);
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.status, real.status);
    // The dry run says so once, in its summary when it has one, and the
    // summary counts what the real run did.
    const std::string note = "dry run: nothing was changed";
    size_t said = dry.err.find(note);
    EXPECT_NE(said, std::string::npos) << dry.err;
    EXPECT_EQ(dry.err.find(note, said + 1), std::string::npos) << dry.err;
    EXPECT_EQ(real.err.find("dry run"), std::string::npos) << real.err;
    std::string real_summary = SummaryOf(real.err);
    if (!real_summary.empty()) {
      EXPECT_EQ(SummaryOf(dry.err), "pixo: summary (" + note + "):" + real_summary.substr(14));
    } else {
      EXPECT_EQ(SummaryOf(dry.err), "");
    }
    return real;
  }

  static std::string SummaryOf(const std::string& err) {
    size_t at = err.find("pixo: summary");
    return at == std::string::npos ? std::string() : err.substr(at, err.find('\n', at) - at);
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(DryRunE2eTest, ARunAndItsDryRunSayTheSameAndOnlyTheRealOneWrites) {
  // Companions, aliases, an image without author, collisions with what the
  // destination holds already, a read-only source and attribute records.
  const time_t filed_at = 1000000000;
  test_support::SetModificationTime(tmp_.Write("new/M1.MAG", Mag("Tama", '1')), filed_at);
  tmp_.Write("new/M1.DOC", "about M1");
  tmp_.Write("new/M2.MAG", Mag("TAMA-CHAN", '2'));
  tmp_.Write("new/M3.MAG", Mag("neko", '3'));
  tmp_.Write("new/M4.MAG", Mag("tama", '4'));
  tmp_.Write("new/M5.MAG", Mag("neko", '5'));
  chmod(tmp_.Path("new/M5.MAG").c_str(), 0444);
  tmp_.Write("new/NOTE.MAG", std::string(200, 't') + "\r\n");  // no image: etc
  tmp_.Write("new/P1.PI", Pi("Tama", 'p'));
  tmp_.Write("sorted/TAMA/M4.MAG", "another M4");
  tmp_.Write("sorted/TAMA/M4.000", "yet another M4");
  // A name the DOS view does not show is taken all the same.
  ASSERT_EQ(mkfifo(tmp_.Path("sorted/TAMA/M2.MAG").c_str(), 0644), 0);
  if (XattrsWork()) {
    setxattr(tmp_.Path("new/M3.MAG").c_str(), "user.DOSATTRIB", "0x0", 3, 0);
    setxattr(tmp_.Path("sorted/TAMA/M4.MAG").c_str(), "user.DOSATTRIB", "0x22", 4, 0);
  }
  // Archives of both kinds, one whose image is by an alias.
  tmp_.Write("new/A1.LZH", Lzh({{"README.DOC", "drawn in 1993"}, {"CAT.MAG", Mag("neko", 'a')}}));
  tmp_.Write("new/A2.LZH", Lzh({{"DOG.PI", Pi("TAMA-CHAN", 'b')}}));
  tmp_.Write("new/Z1.ZIP", Zip({{"pics/fox.mag", Mag("Tama", 'z')}}));

  RunResult images = DryThenReal({"-a", "-dC:\\SORTED", "C:\\NEW\\*.MAG"});
  EXPECT_EQ(images.status, 0);
  EXPECT_NE(images.out.find("C:\\SORTED\\TAMA\\M4.001"), std::string::npos) << images.out;
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/M1.DOC"));
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/M2.000"));
  DryThenReal({"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, 2);
  DryThenReal({"-dC:\\SORTED", "C:\\NEW\\*.ZIP"}, 1);
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/A2.LZH"));
  EXPECT_TRUE(tmp_.Exists("sorted/TAMA/Z1.ZIP"));
  EXPECT_TRUE(tmp_.Exists("sorted/neko/A1.LZH"));

  // The second run: what is filed stays; a new image and a changed one
  // arrive. The changed one has the same size, so only its time (an hour
  // on) tells it from its filed copy: rewritten within the same two
  // seconds, it would stay.
  tmp_.Write("new/M6.MAG", Mag("neko", '6'));
  test_support::SetModificationTime(tmp_.Write("new/M1.MAG", Mag("Tama", 'X')), filed_at + 3600);
  RunResult again = DryThenReal({"-a", "-dC:\\SORTED", "C:\\NEW\\*.MAG"}, 3);
  EXPECT_NE(again.out.find("stay at directory!"), std::string::npos) << again.out;
  EXPECT_NE(again.out.find("C:\\SORTED\\TAMA\\M1.000"), std::string::npos) << again.out;
  DryThenReal({"-dC:\\SORTED", "C:\\NEW\\*.LZH"});
}

TEST_F(DryRunE2eTest, AMoveThatIsADryRunKeepsEverySource) {
  tmp_.Write("new/M1.MAG", Mag("Tama", '1'));
  tmp_.Write("new/M1.DOC", "about M1");
  tmp_.Write("new/M2.MAG", Mag("neko", '2'));
  tmp_.Write("new/M3.MAG", Mag("neko", '3'));
  chmod(tmp_.Path("new/M3.MAG").c_str(), 0444);
  tmp_.Write("moved/neko/M2.MAG", "another M2");
  tmp_.Write("new/A1.LZH", Lzh({{"CAT.MAG", Mag("tama", 'a')}}));

  std::string sources = TreeState(tmp_.Path("new"));
  RunResult moved = DryThenReal({"-m", "-a", "-dC:\\MOVED", "C:\\NEW\\*.MAG"}, 1);
  EXPECT_NE(moved.out.find("Moved done!"), std::string::npos) << moved.out;
  EXPECT_NE(moved.out.find("Not Moved!"), std::string::npos) << moved.out;
  EXPECT_FALSE(tmp_.Exists("new/M1.MAG"));
  EXPECT_FALSE(tmp_.Exists("new/M1.DOC"));
  EXPECT_TRUE(tmp_.Exists("new/M3.MAG"));
  EXPECT_TRUE(tmp_.Exists("moved/neko/M2.000"));
  DryThenReal({"-m", "-dC:\\MOVED", "C:\\NEW\\*.LZH"}, 3);
  EXPECT_FALSE(tmp_.Exists("new/A1.LZH"));
  EXPECT_TRUE(tmp_.Exists("moved/TAMA/A1.LZH"));
}

// Case twins: cat.mag, Cat.mag and CAT.MAG are three files, two of them
// under mangled DOS names, with companions of their own spelling. Each
// keeps the DOS name it was listed under while its twins are moved away,
// so the move with companions takes every one of them by that name, and
// its dry run says so, file for file.
TEST_F(DryRunE2eTest, AMoveWithCompanionsOverCaseTwinsIsForeseen) {
  tmp_.Write("new/cat.mag", Mag("Tama", '1'));
  tmp_.Write("new/CAT.MAG", Mag("neko", '2'));
  tmp_.Write("new/Cat.mag", Mag("Mike", '3'));
  tmp_.Write("new/cat.doc", "lower doc");
  tmp_.Write("new/CAT.DOC", "upper doc");
  tmp_.Write("new/Cat.txt", "mixed txt");
  RunResult moved = DryThenReal({"-m", "-a", "-dC:\\MOVED", "C:\\NEW\\*.MAG"}, 1);
  EXPECT_EQ(moved.status, 0) << moved.out << moved.err;
  EXPECT_EQ(tmp_.Read("MOVED/neko/CAT.MAG"), Mag("neko", '2'));
  EXPECT_EQ(tmp_.Read("MOVED/neko/CAT.DOC"), "upper doc");
  for (const char* twin : {"new/cat.mag", "new/CAT.MAG", "new/Cat.mag", "new/CAT.DOC"}) {
    EXPECT_FALSE(tmp_.Exists(twin)) << twin << "\n" << moved.out << moved.err;
  }
  // Cat.txt shows its plain name, a companion of CAT.MAG; cat.doc, a twin
  // under a mangled name, is no companion of the mangled images.
  EXPECT_EQ(tmp_.Read("MOVED/neko/Cat.txt"), "mixed txt");
  EXPECT_EQ(tmp_.Read("new/cat.doc"), "lower doc");
  // Three images moved, each line naming the image by its listed name.
  std::vector<std::string> images;
  std::istringstream out(moved.out);
  for (std::string line; std::getline(out, line);) {
    if (line.find(".MAG ") != std::string::npos && line.find("Moved done!") != std::string::npos)
      images.push_back(line.substr(0, line.find(' ')));
  }
  ASSERT_EQ(images.size(), 3u) << moved.out;
  EXPECT_EQ(images[0], "C:\\NEW\\CAT.MAG");
  for (size_t k = 1; k < images.size(); ++k) {
    EXPECT_EQ(images[k].rfind("C:\\NEW\\CAT~", 0), 0u) << images[k];
  }
  EXPECT_NE(images[1], images[2]);
  EXPECT_TRUE(tmp_.Exists("MOVED/TAMA")) << moved.out;  // by pixo.def's group
  EXPECT_TRUE(tmp_.Exists("MOVED/Mike")) << moved.out;
  EXPECT_EQ(moved.err.find("companions"), std::string::npos) << moved.err;
}

TEST_F(DryRunE2eTest, TheFilersKeysActOnTheViewAndTheViewerRunsForReal) {
  // The viewer records what it was asked to show, in the temporary base.
  std::string viewer = tmp_.Write("tools/VIEW.EXE",
                                  "#!/bin/sh\necho \"$@\" >> " + tmp_.Path("tmp/shown.log") + "\n");
  chmod(viewer.c_str(), 0755);
  // P1 copied, P2 passed, back from P3 to P2 and on, P3 moved, P4 deleted.
  // With -n the copies go by author.
  for (bool by_author : {false, true}) {
    SCOPED_TRACE(by_author ? "-n" : "into the destination");
    for (int i = 1; i <= 4; ++i) tmp_.Write("new/P" + std::to_string(i) + ".MAG", Mag("Tama", 'f'));
    std::vector<std::string> args = {"-f", "-dC:\\KEPT", "C:\\NEW\\*.MAG"};
    if (by_author) args.insert(args.begin(), "-n");
    std::vector<std::string> dry_args = args;
    dry_args.push_back("--dry-run");
    std::vector<std::string> shown;
    std::vector<RunResult> runs;
    for (const auto* run_args : {&dry_args, &args}) {
      unlink(tmp_.Path("tmp/shown.log").c_str());
      std::string before = Tree();
      RunOptions o = Options(*run_args);
      o.stdin_bytes = "ynbnmdq";
      runs.push_back(Execute(program_, o));
      shown.push_back(tmp_.Read("tmp/shown.log"));
      if (run_args == &dry_args) {
        EXPECT_EQ(Tree(), before) << "the dry run changed the tree";
      }
    }
    EXPECT_EQ(runs[0].out, runs[1].out);
    EXPECT_EQ(runs[0].status, runs[1].status);
    // The viewer was started on the same files, for real.
    EXPECT_EQ(shown[0], shown[1]);
    EXPECT_NE(shown[0].find("P2.MAG\n" + tmp_.Path("new/P3.MAG")), std::string::npos) << shown[0];
    EXPECT_NE(runs[1].out.find("this file deleted!"), std::string::npos) << runs[1].out;
    EXPECT_TRUE(tmp_.Exists("new/P2.MAG"));
    EXPECT_FALSE(tmp_.Exists("new/P3.MAG"));
    EXPECT_FALSE(tmp_.Exists("new/P4.MAG"));
    EXPECT_TRUE(tmp_.Exists(by_author ? "KEPT/TAMA/P3.MAG" : "KEPT/P3.MAG"));
  }
}

TEST_F(DryRunE2eTest, EndingsAreTheSameToo) {
  struct Row {
    const char* what;
    std::vector<std::string> args;
  };
  const Row rows[] = {
      {"the usage text", {}},
      {"a file name is missing", {"-a"}},
      {"the pattern matches nothing", {"-dC:\\SORTED", "C:\\NEW\\*.MAG"}},
      {"a destination without a drive", {"-dSORTED", "C:\\NEW\\*.PI"}},
  };
  tmp_.Write("new/P1.PI", Pi("Tama", 'p'));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    DryThenReal(row.args);
  }
}

}  // namespace
}  // namespace pixo::e2e
