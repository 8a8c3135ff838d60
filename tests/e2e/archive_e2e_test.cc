// Archive mode on the host layer: LZH and ZIP archives unpacked by the
// shipped archivers found on PATH, filed under the author of an image
// inside them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "support/image_files.h"
#include "test_archives.h"

namespace pixo::e2e {
namespace {

const test_support::ImageLayout kLayout = {.end_mark = false, .pad = ' ', .size = 428};

std::string Mag(const std::string& author) {
  test_support::ImageLayout layout = kLayout;
  layout.fill = '\x22';
  return test_support::MagWithAuthor(author, layout);
}

std::string Pi(const std::string& author) {
  test_support::ImageLayout layout = kLayout;
  layout.fill = '\x33';
  return test_support::PiWithAuthor(author, layout);
}

// Drive C: is the temporary directory: archives in C:\NEW, the shipped
// archivers in C:\TOOLS (on PATH), pixo and its pixo.def in C:\PROG, the
// temporary base C:\TMP and the destination C:\SORTED.
class ArchiveE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_ =
        InstallPixoWithArchivers(tmp_, "*MAG=VIEW.EXE\r\n*PI=VIEW.EXE\r\nNEKO,neko,Neko\r\n");
    tmp_.MakeDir("new");
  }

  RunResult Sort(const std::string& pattern, const std::string& dospath = "C:\\TOOLS;") {
    RunOptions o;
    o.args = {"-dC:\\SORTED", pattern};
    o.env = BaseEnv("C=" + tmp_.Path(), {{"TMP", "C:\\TMP"}, {"DOSPATH", dospath}});
    o.cwd = tmp_.Path();
    return Execute(program_, o);
  }

  TempDir tmp_;
  std::string program_;
};

TEST_F(ArchiveE2eTest, LzhArchivesLandUnderTheAuthorOfTheirImage) {
  std::string cats = Lzh({{"README.DOC", "drawn in 1993"}, {"CATS\\CAT.MAG", Mag("TAMA")}});
  std::string dogs = Lzh({{"DOG.PI", Pi("neko")}});
  tmp_.Write("new/CATS.LZH", cats);
  tmp_.Write("new/DOGS.LZH", dogs);
  tmp_.Write("new/DOCS.LZH", Lzh({{"README.DOC", "no picture here"}}));

  RunResult r = Sort("C:\\NEW\\*.LZH");
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // DOCS.LZH holds no image
  EXPECT_EQ(tmp_.Read("SORTED/TAMA/CATS.LZH"), cats);
  EXPECT_EQ(tmp_.Read("SORTED/NEKO/DOGS.LZH"), dogs);
  EXPECT_FALSE(tmp_.Exists("SORTED/etc/DOCS.LZH")) << "an archive without image is skipped";
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$")) << "the work directory is gone";
  EXPECT_NE(r.out.find("C:\\NEW\\CATS.LZH \x81\xa8 C:\\SORTED\\TAMA\\CATS.LZH  "),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(tmp_.Exists("new/CATS.LZH")) << "sources stay";
}

TEST_F(ArchiveE2eTest, ZipArchivesLandUnderTheAuthorOfTheirImage) {
  std::string zip = Zip({{"pics/cat.mag", Mag("TAMA")}, {"read.me", "hello"}});
  tmp_.Write("new/CATS.ZIP", zip);
  RunResult r = Sort("C:\\NEW\\*.ZIP");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(tmp_.Read("SORTED/TAMA/CATS.ZIP"), zip);
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$"));
}

TEST_F(ArchiveE2eTest, WithoutArchiverTheArchiveGoesToEtc) {
  std::string cats = Lzh({{"CAT.MAG", Mag("TAMA")}});
  tmp_.Write("new/CATS.LZH", cats);
  // Searched along PATH and in the current directory: found nowhere.
  RunResult r = Sort("C:\\NEW\\*.LZH", "C:\\PROG;");
  EXPECT_EQ(r.status, 1) << r.out << r.err;  // not unpacked, so not filed by author
  EXPECT_EQ(tmp_.Read("SORTED/etc/CATS.LZH"), cats);
}

}  // namespace
}  // namespace pixo::e2e
