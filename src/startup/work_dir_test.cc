#include "startup/work_dir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

class CleanWorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_.AddDrive('D');
    dos_.AddDir("C:\\TEMP");
    dos_.SetCurrentDir("C:\\");
    rs_->TmpBase = "C:\\TEMP\\";
    rs_->WorkDir = "C:\\TEMP\\$pixo$";
  }

  MemoryDos dos_;
  std::unique_ptr<RunState> rs_ = std::make_unique<RunState>(&dos_);
};

TEST_F(CleanWorkDirTest, RemovesOrdinaryFilesAndTheDirectory) {
  dos_.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "cat");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\DOG.PI", "dog");
  CleanWorkDir(*rs_);
  EXPECT_FALSE(dos_.Exists("C:\\TEMP\\$PIXO$"));
  EXPECT_EQ(dos_.CurrentDirOf('C'), "C:\\TEMP");
  EXPECT_EQ(dos_.StdOut(), "");
}

TEST_F(CleanWorkDirTest, WhatCannotBeRemovedStaysWithTheDirectory) {
  const struct {
    const char* what;
    uint16_t attr;  // of the entry that stays
    bool dir;
  } cases[] = {{"read-only file", kAttrArchive | kAttrReadOnly, false},
               {"hidden file", kAttrArchive | kAttrHidden, false},
               {"system file", kAttrArchive | kAttrSystem, false},
               {"subdirectory", kAttrDirectory, true}};
  for (const auto& c : cases) {
    MemoryDos dos;
    dos.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "cat");
    if (c.dir) {
      dos.AddDir("C:\\TEMP\\$PIXO$\\SUB");
    } else {
      dos.AddFile("C:\\TEMP\\$PIXO$\\KEEP.MAG", "keep", c.attr);
    }
    auto rs = std::make_unique<RunState>(&dos);
    rs->TmpBase = "C:\\TEMP\\";
    rs->WorkDir = "C:\\TEMP\\$pixo$";
    CleanWorkDir(*rs);
    EXPECT_FALSE(dos.Exists("C:\\TEMP\\$PIXO$\\CAT.MAG")) << c.what;
    EXPECT_EQ(dos.ListDir("C:\\TEMP\\$PIXO$"), std::vector<std::string>{c.dir ? "SUB" : "KEEP.MAG"})
        << c.what;
    EXPECT_EQ(dos.StdOut(), "") << c.what;
  }
}

TEST_F(CleanWorkDirTest, WithoutAWorkDirectoryNothingHappens) {
  dos_.AddFile("C:\\TEMP\\CAT.MAG", "cat");
  dos_.AddFile("C:\\CAT.MAG", "cat");
  CleanWorkDir(*rs_);
  EXPECT_TRUE(dos_.Exists("C:\\TEMP\\CAT.MAG"));
  EXPECT_TRUE(dos_.Exists("C:\\CAT.MAG"));
  EXPECT_EQ(dos_.CurrentDirOf('C'), "C:\\");
  EXPECT_EQ(dos_.CurrentDrive(), 'C');
}

TEST_F(CleanWorkDirTest, AWorkDirectoryAtTheRootOfTheCurrentDrive) {
  rs_->TmpBase = "\\";
  rs_->WorkDir = "\\$pixo$";
  dos_.AddFile("C:\\$PIXO$\\CAT.MAG", "cat");
  CleanWorkDir(*rs_);
  EXPECT_FALSE(dos_.Exists("C:\\$PIXO$"));
}

TEST_F(CleanWorkDirTest, AWorkDirectoryOnAnotherDriveSelectsThatDrive) {
  rs_->TmpBase = "D:\\TMP\\";
  rs_->WorkDir = "D:\\TMP\\$pixo$";
  dos_.AddFile("D:\\TMP\\$PIXO$\\CAT.MAG", "cat");
  CleanWorkDir(*rs_);
  EXPECT_FALSE(dos_.Exists("D:\\TMP\\$PIXO$"));
  EXPECT_EQ(dos_.CurrentDrive(), 'D');
  EXPECT_TRUE(dos_.Exists("D:\\TMP"));
}

}  // namespace
}  // namespace pixo
