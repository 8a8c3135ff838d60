#include "config/key_line.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

class KeyLineTest : public ::testing::Test {
 protected:
  MemoryDos dos_;
  std::unique_ptr<RunState> rs_ = std::make_unique<RunState>(&dos_);
};

TEST_F(KeyLineTest, ExecSetsTheViewerDirectory) {
  ApplyKeyLine(*rs_, "@EXEC=C:\\VIEW\\");
  EXPECT_EQ(rs_->LoaderDir, "C:\\VIEW\\");
  EXPECT_TRUE(rs_->LoaderDirKnown);
  EXPECT_FALSE(rs_->LzhToolSet);
  EXPECT_FALSE(rs_->ZipToolSet);
}

TEST_F(KeyLineTest, ArchiverKeysSetTheirTools) {
  ApplyKeyLine(*rs_, "@LZH=LHA32.EXE");
  ApplyKeyLine(*rs_, "@ZIP=UNZIP.EXE");
  EXPECT_EQ(rs_->LzhTool, "LHA32.EXE");
  EXPECT_TRUE(rs_->LzhToolSet);
  EXPECT_EQ(rs_->ZipTool, "UNZIP.EXE");
  EXPECT_TRUE(rs_->ZipToolSet);
  EXPECT_FALSE(rs_->LoaderDirKnown);
}

TEST_F(KeyLineTest, AnEmptyValueStillCountsAsSet) {
  rs_->LzhTool = "OLD.EXE";
  ApplyKeyLine(*rs_, "@LZH=");
  EXPECT_TRUE(rs_->LzhTool.Empty());
  EXPECT_TRUE(rs_->LzhToolSet);
}

TEST_F(KeyLineTest, TheLaterOfTwoLinesCounts) {
  ApplyKeyLine(*rs_, "@EXEC=C:\\ONE\\");
  ApplyKeyLine(*rs_, "@EXEC=D:\\TWO\\");
  EXPECT_EQ(rs_->LoaderDir, "D:\\TWO\\");
}

TEST_F(KeyLineTest, ValuesKeepTheirSpacesAndAreCutAt79Bytes) {
  std::string value = " " + std::string(100, 'v');
  ApplyKeyLine(*rs_, Text255("@ZIP=" + value));
  EXPECT_EQ(rs_->ZipTool.View(), value.substr(0, 79));
}

TEST_F(KeyLineTest, OtherLinesChangeNothing) {
  for (const char* line : {"@exec=C:\\VIEW\\", "@Lzh=LHA.EXE", " @ZIP=PKUNZIP.EXE", "@EXEC", "@LZH",
                           "*MAG=MLD.EXE", "TAMA,tama", ""}) {
    ApplyKeyLine(*rs_, line);
    EXPECT_FALSE(rs_->LoaderDirKnown) << line;
    EXPECT_FALSE(rs_->LzhToolSet) << line;
    EXPECT_FALSE(rs_->ZipToolSet) << line;
  }
}

}  // namespace
}  // namespace pixo
