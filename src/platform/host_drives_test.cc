#include "platform/host_drives.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace pixo {
namespace {

// Two directories that exist, and a file that is none.
class DriveMapOnDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = std::filesystem::path(::testing::TempDir()) / ("drives-" + std::to_string(getpid()));
    std::filesystem::create_directories(base_ / "floppy");
    std::filesystem::create_directories(base_ / "pics");
    std::ofstream(base_ / "file") << "x";
  }
  void TearDown() override { std::filesystem::remove_all(base_); }
  std::string P(const char* rel) const { return (base_ / rel).string(); }
  std::filesystem::path base_;
};

TEST_F(DriveMapOnDirsTest, ParsesLettersDirectoriesAndFreeOption) {
  DriveMap map;
  std::string problems;
  map.Parse(("a=" + P("floppy") + "/;D=" + P("pics") + ",free=65536;;").c_str(), &problems);
  EXPECT_EQ(problems, "");
  EXPECT_TRUE(map.Mapped('A'));
  EXPECT_EQ(map.At('a').root, P("floppy"));
  EXPECT_EQ(map.At('D').free_bytes, 65536);
  EXPECT_EQ(map.At('A').free_bytes, -1);
  EXPECT_EQ(map.At('Z').root, "/");  // the host root unless mapped
  EXPECT_FALSE(map.Mapped('C'));
}

TEST_F(DriveMapOnDirsTest, EveryEntryThatCannotBeUsedIsDescribed) {
  struct Case {
    std::string drives;  // the PIXO_DRIVES value
    std::string problem;
  };
  const Case cases[] = {
      {"X=relative",
       "PIXO_DRIVES entry \"X=relative\": not understood; write LETTER=/DIR, for "
       "example C=/home/me/pics\n"},
      {"garbage",
       "PIXO_DRIVES entry \"garbage\": not understood; write LETTER=/DIR, for example "
       "C=/home/me/pics\n"},
      {"Q=" + P("pics") + ",size=1", "PIXO_DRIVES entry \"Q=" + P("pics") +
                                         ",size=1\": unknown option \"size=1\" (the one option "
                                         "is free=BYTES)\n"},
      {"C=" + P("pics") + ";c=" + P("floppy"),
       "PIXO_DRIVES entry \"c=" + P("floppy") +
           "\": drive C: is mapped twice (first by \"C=" + P("pics") + "\")\n"},
      {"C=" + P("none"),
       "PIXO_DRIVES entry \"C=" + P("none") + "\": " + P("none") + " does not exist\n"},
      {"C=" + P("file"),
       "PIXO_DRIVES entry \"C=" + P("file") + "\": " + P("file") + " is not a directory\n"},
      {"\x1b[2J",
       "PIXO_DRIVES entry \"\\x1B[2J\": not understood; write LETTER=/DIR, for "
       "example C=/home/me/pics\n"},
  };
  for (const Case& c : cases) {
    DriveMap map;
    std::string problems;
    map.Parse(c.drives.c_str(), &problems);
    EXPECT_EQ(problems, c.problem) << c.drives;
  }
}

TEST(DriveMapTest, ZCanBeMappedElsewhere) {
  DriveMap map;
  map.Parse("Z=/srv");
  EXPECT_EQ(map.At('Z').root, "/srv");
  EXPECT_EQ(map.DriveOf("/etc/passwd", nullptr), 0);
}

TEST(DriveMapTest, DriveOfTakesTheLongestWholeComponentPrefix) {
  DriveMap map;
  map.Parse("C=/srv/a;D=/srv/a/b");
  struct Case {
    const char* host;
    char drive;
    const char* rest;
  } cases[] = {
      {"/srv/a/x/y", 'C', "x/y"},     {"/srv/a/b/c", 'D', "c"}, {"/srv/a/b", 'D', ""},
      {"/srv/ab/c", 'Z', "srv/ab/c"}, {"/srv/a/", 'C', ""},     {"/", 'Z', ""},
  };
  for (const Case& c : cases) {
    std::string rest = "unset";
    EXPECT_EQ(map.DriveOf(c.host, &rest), c.drive) << c.host;
    EXPECT_EQ(rest, c.rest) << c.host;
  }
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// A host path of the command line gets the highest letter that is free,
// the same one again for the same directory, and none once all are taken.
TEST(DriveMapAddTest, TheHighestFreeLetterAndTheSameOneForTheSameDirectory) {
  DriveMap map;
  map.Parse("Y=/tmp");
  EXPECT_EQ(map.AddDriveAt("/srv/a"), 'X');
  EXPECT_EQ(map.AddDriveAt("/srv/b"), 'W');
  EXPECT_EQ(map.AddDriveAt("/srv/a"), 'X');
  EXPECT_EQ(map.At('X').root, "/srv/a");
  std::string rest;
  EXPECT_EQ(map.DriveOf("/srv/a/pics", &rest), 'X');  // the longest root holds it
  EXPECT_EQ(rest, "pics");
  // Y= maps /tmp already: a run's own drive all the same.
  EXPECT_EQ(map.AddDriveAt("/tmp"), 'V');
  for (int i = 0; i < 21; ++i) map.AddDriveAt("/srv/d" + std::to_string(i));
  EXPECT_EQ(map.AddDriveAt("/srv/one-too-many"), 0);
}

}  // namespace
}  // namespace pixo
