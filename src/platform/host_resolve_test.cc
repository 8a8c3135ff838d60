#include "platform/host_resolve.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

namespace pixo {
namespace {

class HostFsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ + "/pics/Long Directory");
    std::filesystem::create_directories(dir_ + "/\xe8\xa1\xa8");  // "table", 0x95 0x5C in Shift-JIS
    std::ofstream(dir_ + "/pics/Long Directory/cat.mag") << "c";
    fs_.drives.Parse(("C=" + dir_).c_str());
    fs_.drives.current_drive = 'C';
    fs_.drives.At('C').current = "PICS";
  }
  test_support::TempDir tmp_;
  std::string dir_ = tmp_.Path();
  HostFs fs_;
};

TEST_F(HostFsTest, ResolvesAbsoluteRelativeAndDottedPaths) {
  std::string mangled;
  ASSERT_TRUE(fs_.HostToDos(dir_ + "/pics/Long Directory", &mangled));
  ASSERT_EQ(mangled.substr(0, 13), "C:\\PICS\\LONG~");
  struct Case {
    std::string dos, host, short_path;
    bool exists;
  } cases[] = {
      {mangled + "\\CAT.MAG", dir_ + "/pics/Long Directory/cat.mag", mangled + "\\CAT.MAG", true},
      {mangled.substr(8) + "\\cat.mag", dir_ + "/pics/Long Directory/cat.mag",
       mangled + "\\CAT.MAG", true},
      {"C:\\..\\..\\PICS", dir_ + "/pics", "C:\\PICS", true},  // never above the root
      {"c:/pics/./New.Mag", dir_ + "/pics/New.Mag", "C:\\PICS\\NEW.MAG", false},
      {"C:\\\x95\x5c\\IN.TXT", dir_ + "/\xe8\xa1\xa8/IN.TXT", "C:\\\x95\x5c\\IN.TXT", false},
      {"C:\\PICS\\LONGNAMEOFFILE.TEXT", dir_ + "/pics/LONGNAME.TEX", "C:\\PICS\\LONGNAME.TEX",
       false},
  };
  for (const Case& c : cases) {
    ResolvedPath r = fs_.Resolve(c.dos);
    EXPECT_EQ(r.error, 0) << c.dos;
    EXPECT_EQ(r.host_path, c.host) << c.dos;
    EXPECT_EQ(r.dos_path, c.short_path) << c.dos;
    EXPECT_EQ(r.exists, c.exists) << c.dos;
  }
}

TEST_F(HostFsTest, PathsThatEndAlikeAreAnsweredEachForItself) {
  // Same length, same last bytes: only their starts tell them apart.
  for (const char* d : {"/A1/SUB", "/B1/SUB"}) std::filesystem::create_directories(dir_ + d);
  std::ofstream(dir_ + "/A1/SUB/CAT.MAG") << "a";
  for (int round = 0; round < 2; ++round) {
    for (const char* dos : {"C:\\A1\\SUB\\CAT.MAG", "C:\\B1\\SUB\\CAT.MAG"}) {
      const ResolvedPath& r = fs_.Resolve(dos);
      const bool in_a = dos[3] == 'A';
      EXPECT_EQ(r.exists, in_a) << dos;
      EXPECT_EQ(r.host_path, dir_ + (in_a ? "/A1" : "/B1") + "/SUB/CAT.MAG") << dos;
    }
  }
}

TEST_F(HostFsTest, PathsThatCannotResolveGiveCode3) {
  for (const char* dos : {"Q:\\X", "C:\\NONE\\X", "C:\\PICS\\A*B", "C:\\A.B.C\\D", "1:\\X"}) {
    EXPECT_EQ(fs_.Resolve(dos).error, 3) << dos;
  }
}

TEST_F(HostFsTest, HostPathsGiveShortDosPaths) {
  std::string dos;
  ASSERT_TRUE(fs_.HostToDos(dir_, &dos));
  EXPECT_EQ(dos, "C:\\");
  ASSERT_TRUE(fs_.HostToDos(dir_ + "/\xe8\xa1\xa8", &dos));
  EXPECT_EQ(dos, "C:\\\x95\x5c");
  EXPECT_FALSE(fs_.HostToDos(dir_ + "/pics/new", &dos));
  ASSERT_TRUE(fs_.HostToDos(dir_ + "/pics/new/sub.dir", &dos, true));
  EXPECT_EQ(dos, "C:\\PICS\\NEW\\SUB.DIR");
  EXPECT_FALSE(fs_.HostToDos(dir_ + "/pics/a long new name", &dos, true));
  ASSERT_TRUE(fs_.HostToDos("/", &dos));
  EXPECT_EQ(dos, "Z:\\");
}

TEST_F(HostFsTest, TheAnswersForDirectoriesHoldUntilTheLayerChangesTheirListing) {
  // More directories than the last answers hold, asked about in turn, in
  // a root the cache has a listing of.
  for (int k = 0; k < 12; ++k) std::filesystem::create_directory(dir_ + "/D" + std::to_string(k));
  fs_.cache.Entries(dir_);
  for (int round = 0; round < 2; ++round) {
    for (int k = 0; k < 12; ++k) {
      const std::string dos = "C:\\D" + std::to_string(k);
      ResolvedPath r = fs_.Resolve(dos);
      EXPECT_TRUE(r.exists && r.is_dir) << dos;
      EXPECT_EQ(r.host_path, dir_ + "/D" + std::to_string(k)) << dos;
      EXPECT_EQ(r.dos_path, dos);
    }
  }
  // What the layer adds leaves them as they were, and is seen.
  std::filesystem::create_directory(dir_ + "/NEW");
  fs_.cache.Added(dir_, "NEW", true);
  EXPECT_TRUE(fs_.Resolve("C:\\NEW").is_dir);
  EXPECT_EQ(fs_.Resolve("C:\\D0").host_path, dir_ + "/D0");
  // What it removes is gone at once; a file made under the name is a file.
  std::filesystem::remove(dir_ + "/D0");
  fs_.cache.Removed(dir_, "D0");
  EXPECT_FALSE(fs_.Resolve("C:\\D0").exists);
  std::filesystem::remove(dir_ + "/D1");
  fs_.cache.Removed(dir_, "D1");
  std::ofstream(dir_ + "/D1") << "f";
  fs_.cache.Added(dir_, "D1", false);
  ResolvedPath file = fs_.Resolve("C:\\D1");
  EXPECT_TRUE(file.exists);
  EXPECT_FALSE(file.is_dir);
}

}  // namespace
}  // namespace pixo
