// Batch mode on the host layer: a directory of MAG, PI and FAR images
// sorted into author directories by the real program.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "testing/test_data.h"

namespace pixo::e2e {
namespace {

// A header of test_support::HeaderWith padded to 600 bytes with image data.
std::string Header(const std::string& tag, int tag_pos, const std::string& text, int text_pos) {
  std::string h = test_support::HeaderWith(tag, tag_pos, text, text_pos);
  h.resize(600, '\x55');
  return h;
}

// A MAG file as encoders write it: the author field padded with blanks,
// then a comment and the end-of-text byte, and image data.
std::string Mag(const std::string& author, const std::string& comment = "drawn in 1994") {
  std::string h = test_support::EncoderMagHeader(author, comment);
  h.resize(600, '\x55');
  return h;
}

std::string RealImage(const std::string& name) {
  return pixo_testing::ReadTestData("images/" + name);
}

// " はUser名が無いのでコピーしません." (... has no user name, so it is not copied)
const std::string kNoUserName =
    " \x82\xcd"
    "User\x96\xbc\x82\xaa\x96\xb3\x82\xa2\x82\xcc\x82\xc5\x83R\x83s\x81[\x82\xb5\x82"
    "\xdc\x82\xb9\x82\xf1.";

// Drive C: is the temporary directory; the pictures lie in C:\PICS, pixo
// with its pixo.def in C:\PROG, and the run starts in C:\PICS.
class BatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ = InstallPixo(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\nTAMA,tama,Tama\r\n");
    tmp_.MakeDir("pics");
  }

  RunResult Run(std::vector<std::string> args, std::map<std::string, std::string> extra = {}) {
    RunOptions o;
    o.args = std::move(args);
    extra["TMP"] = "C:\\TMP";
    o.env = BaseEnv("C=" + tmp_.Path(), extra);
    o.cwd = tmp_.Path("pics");
    return Execute(program_, o);
  }

  // The files below sorted/, one "dir/name" per entry, in name order.
  std::vector<std::string> Sorted() {
    std::vector<std::string> files;
    std::string tree = ListTree(tmp_.Path("SORTED"));
    size_t at = 0;
    while (at < tree.size()) {
      size_t end = tree.find('\n', at);
      std::string line = tree.substr(at, end - at);
      at = end == std::string::npos ? tree.size() : end + 1;
      if (line.rfind("f ", 0) == 0) files.push_back(line.substr(line.rfind(' ') + 1));
    }
    return files;
  }

  TempDir tmp_;
  std::string program_;
};

using Files = std::vector<std::string>;

TEST_F(BatchTest, SortsEachImageIntoItsAuthorsDirectory) {
  tmp_.Write("pics/CAT.MAG", Mag("tama"));
  tmp_.Write("pics/DOG.PI", Header("Pi\x1a", 1, "PiUser:Kuro\x1a", 30));
  tmp_.Write("pics/BIRD.FAR", Header("FALDTA ", 1, "Mike\x1a", 9));
  tmp_.Write("pics/NEKO.MAG", Mag("\x82\xcb\x82\xb1"));  // ねこ
  tmp_.Write("pics/CTRL.MAG", Mag("Ta\x01ma"));
  tmp_.Write("pics/NOTAG.MAG", std::string(600, 'x'));
  tmp_.Write("pics/NOTE.TXT", "a note");
  tmp_.Write("pics/SJISUSR.MAG", RealImage("SJISUSR.MAG"));
  tmp_.Write("pics/PAT16.MAG", RealImage("PAT16.MAG"));
  tmp_.Write("pics/SMALL64.MAG", RealImage("SMALL64.MAG"));

  RunResult r = Run({"-dC:\\SORTED", "*.*"});
  EXPECT_EQ(r.status, 0) << r.out;
  // The Japanese author directories are UTF-8 names on the host.
  EXPECT_EQ(Sorted(), (Files{"ABCDEFGH/SMALL64.MAG", "Kuro/DOG.PI", "Mike/BIRD.FAR", "TAMA/CAT.MAG",
                             "TAMA/PAT16.MAG", "etc/CTRL.MAG", "etc/NOTAG.MAG", "etc/NOTE.TXT",
                             "たま/SJISUSR.MAG", "ねこ/NEKO.MAG"}))
      << ListTree(tmp_.Path("SORTED"));
  EXPECT_EQ(tmp_.Read("SORTED/たま/SJISUSR.MAG"), RealImage("SJISUSR.MAG"));
  EXPECT_TRUE(tmp_.Exists("pics/SJISUSR.MAG")) << "a copy, not a move";
  // The name tests of the etc fallback leave nothing behind.
  EXPECT_EQ(ListTree(tmp_.Path("tmp")), "");
  EXPECT_EQ(ListTree(tmp_.Path("pics")).find("d "), std::string::npos);
}

TEST_F(BatchTest, SearchUserFilesOnlyThatAuthorsImages) {
  tmp_.Write("pics/A.MAG", Mag("Kuro"));
  tmp_.Write("pics/B.MAG", Mag("kuro"));
  tmp_.Write("pics/C.MAG", Mag("Tama", "for Kuro"));
  tmp_.Write("pics/D.MAG", std::string(600, 'x'));
  tmp_.Write("pics/E.TXT", "a note");

  RunResult r = Run({"-dC:\\SORTED", "-sKuro", "*.*"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(), (Files{"Kuro/A.MAG", "TAMA/C.MAG"}));
  EXPECT_NE(r.out.find("C:\\PICS\\D.MAG" + kNoUserName + "\n"), std::string::npos) << r.out;

  // Only a search text inside "etc" lets a file that is no image through.
  r = Run({"-dC:\\SORTED", "-stc", "*.TXT"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_TRUE(tmp_.Exists("SORTED/etc/E.TXT"));
}

TEST_F(BatchTest, NoUserNameMessageIsUtf8InAUtf8Locale) {
  tmp_.Write("pics/D.MAG", std::string(600, 'x'));
  RunResult r = Run({"-dC:\\SORTED", "-sKuro", "*"}, {{"LANG", "C.UTF-8"}, {"LC_ALL", "C.UTF-8"}});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "C:\\PICS\\D.MAG はUser名が無いのでコピーしません.\n");
}

TEST_F(BatchTest, StartNumberSkipsTheFirstFiles) {
  for (int i = 1; i <= 5; ++i) tmp_.Write("pics/P" + std::to_string(i) + ".MAG", Mag("tama"));
  RunResult r = Run({"-dC:\\SORTED", "-c4", "*"});
  EXPECT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(Sorted(), (Files{"TAMA/P4.MAG", "TAMA/P5.MAG"}));

  r = Run({"-dC:\\OTHER", "-c6", "*"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("pixo: start number 6 is past the 5 files of the pattern\n", 0), 0u)
      << r.err;
  EXPECT_FALSE(tmp_.Exists("OTHER"));
}

TEST_F(BatchTest, DebugOptionLeavesTheLastRawAuthorText) {
  tmp_.Write("pics/A.MAG", Mag("Tama"));
  tmp_.Write("pics/B.MAG", Header("MAKI02", 100, "", 0));  // room for 16 bytes only
  RunResult r = Run({"-dC:\\SORTED", "-#", "*"});
  EXPECT_EQ(r.status, 0) << r.out;
  std::string deb = tmp_.Read("pics/pixo.deb");
  ASSERT_EQ(deb.size(), 80u);
  EXPECT_EQ(deb[0], 16);
  EXPECT_EQ(deb.substr(1, 16), std::string(16, '\0'));

  // A single file with a longer text rewrites the whole 80 bytes.
  r = Run({"-dC:\\SORTED", "-#", "A"});
  deb = tmp_.Read("pics/pixo.deb");
  ASSERT_EQ(deb.size(), 80u);
  EXPECT_EQ(deb[0], 79);
  EXPECT_EQ(deb.substr(1), Mag("Tama").substr(13, 79));
}

TEST_F(BatchTest, AShortImageFailsWith2AndTheRunGoesOn) {
  tmp_.Write("pics/A.MAG", Mag("Tama").substr(0, 100));
  tmp_.Write("pics/B.MAG", Mag("Tama"));
  RunResult r = Run({"-dC:\\SORTED", "*"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out.find("C:\\PICS\\A.MAG"), std::string::npos) << r.out;
  EXPECT_TRUE(tmp_.Exists("SORTED/TAMA/B.MAG"));
  EXPECT_EQ(tmp_.Read("pics/A.MAG"), Mag("Tama").substr(0, 100));
}

}  // namespace
}  // namespace pixo::e2e
