#include "platform/host_drives.h"

#include <gtest/gtest.h>

#include <string>

namespace pixo {
namespace {

TEST(DriveMapTest, ParsesLettersDirectoriesAndFreeOption) {
  DriveMap map;
  std::string problems;
  map.Parse("a=/media/floppy/;D=/srv/pics,free=65536;;X=relative;Q=/q,size=1", &problems);
  EXPECT_TRUE(map.Mapped('A'));
  EXPECT_EQ(map.At('a').root, "/media/floppy");
  EXPECT_EQ(map.At('D').free_bytes, 65536);
  EXPECT_EQ(map.At('A').free_bytes, -1);
  EXPECT_FALSE(map.Mapped('X'));
  EXPECT_TRUE(map.Mapped('Q'));
  EXPECT_EQ(problems,
            "PIXO_DRIVES: not understood: X=relative\n"
            "PIXO_DRIVES: unknown option: size=1\n");
  EXPECT_EQ(map.At('Z').root, "/");  // the host root unless mapped
  EXPECT_FALSE(map.Mapped('C'));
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
