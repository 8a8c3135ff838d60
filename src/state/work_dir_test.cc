#include "state/work_dir.h"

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

// Whatever an archiver left goes with the directory: read-only, hidden and
// system files, subdirectories with files in them.
TEST_F(CleanWorkDirTest, EverythingAnArchiverLeftGoesWithTheDirectory) {
  dos_.AddFile("C:\\TEMP\\$PIXO$\\CAT.MAG", "cat");
  dos_.AddFile("C:\\TEMP\\$PIXO$\\RO.MAG", "ro", kAttrArchive | kAttrReadOnly);
  dos_.AddFile("C:\\TEMP\\$PIXO$\\HID.MAG", "hid", kAttrArchive | kAttrHidden);
  dos_.AddFile("C:\\TEMP\\$PIXO$\\SYS.MAG", "sys", kAttrArchive | kAttrSystem);
  dos_.AddFile("C:\\TEMP\\$PIXO$\\SUB\\DEEP\\X.MAG", "x", kAttrArchive | kAttrReadOnly);
  dos_.AddFile("C:\\TEMP\\KEEP.MAG", "keep");
  CleanWorkDir(*rs_);
  EXPECT_FALSE(dos_.Exists("C:\\TEMP\\$PIXO$"));
  EXPECT_EQ(dos_.ListDir("C:\\TEMP"), std::vector<std::string>{"KEEP.MAG"});
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr(), "");
}

// A "$pixo$" that is a link, a file or another user's directory is never
// entered or emptied: the archive road is off for the run, said once.
TEST_F(CleanWorkDirTest, AWorkDirectoryNotOfThisUsersOwnIsLeftAlone) {
  for (bool is_file : {false, true}) {
    MemoryDos dos;
    if (is_file) {
      dos.AddFile("C:\\TEMP\\$PIXO$", "a file");
    } else {
      dos.AddFile("C:\\TEMP\\$PIXO$\\VICTIM.DOC", "victim");
      dos.MarkNotOwn("C:\\TEMP\\$PIXO$");
    }
    auto rs = std::make_unique<RunState>(&dos);
    rs->TmpBase = "C:\\TEMP\\";
    rs->WorkDir = "C:\\TEMP\\$pixo$";
    CleanWorkDir(*rs);
    CleanWorkDir(*rs);
    EXPECT_TRUE(dos.Exists(is_file ? "C:\\TEMP\\$PIXO$" : "C:\\TEMP\\$PIXO$\\VICTIM.DOC"));
    EXPECT_EQ(rs->WorkDirState, kWorkDirNotOwn);
    std::string err = dos.StdErr();
    EXPECT_EQ(err.rfind("pixo: the work directory C:\\TEMP\\$pixo$ ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only: " << err;
  }
}

// Whether the run may use its work directory, decided before anything is
// cleaned: room for "\" and an 8.3 name within 79 bytes, a base that is an
// existing directory, and no foreign entry in the work directory's place.
TEST(DecideWorkDirTest, UsableOnlyWithRoomABaseAndNothingForeign) {
  const std::string fits = "C:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                           std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                           std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\";  // 57 bytes
  const std::string longer = fits + "GGG\\";                                         // 61 bytes
  struct Case {
    std::string base;  // TmpBase, with its closing backslash
    bool given;
    uint8_t state;
    std::string work_dir;
  };
  const Case cases[] = {
      {"C:\\TEMP\\", true, kWorkDirUsable, "C:\\TEMP\\$pixo$"},
      {fits + "GG\\", true, kWorkDirUsable, fits + "GG\\$pixo$"},  // 66 bytes: fits
      {longer, true, kWorkDirTooLong, ""},                         // 67 bytes: no room
      {"C:\\NO\\SUCH\\", true, kWorkDirNoBase, "C:\\NO\\SUCH\\$pixo$"},
      {"\\", false, kWorkDirNoName, "\\$pixo$"},  // TMP set but empty
      {"C:\\*\\", true, kWorkDirNoBase, "C:\\*\\$pixo$"},
      {"C:\\TE?P\\", true, kWorkDirNoBase, "C:\\TE?P\\$pixo$"},
      {"C:\\FILE.TXT\\", true, kWorkDirNoBase, "C:\\FILE.TXT\\$pixo$"},
      {"C:\\", true, kWorkDirUsable, "C:\\$pixo$"},
      {"C:\\LINKED\\", true, kWorkDirNotOwn, "C:\\LINKED\\$pixo$"},
  };
  for (const Case& c : cases) {
    MemoryDos dos;
    dos.AddDir("C:\\TEMP");
    dos.AddDir(fits + "GG");
    dos.AddDir(longer);
    dos.AddFile("C:\\FILE.TXT", "a file");
    dos.AddDir("C:\\LINKED\\$PIXO$");
    dos.MarkNotOwn("C:\\LINKED\\$PIXO$");
    auto rs = std::make_unique<RunState>(&dos);
    rs->TmpBase = c.base;
    DecideWorkDir(*rs, c.given);
    EXPECT_EQ(int{rs->WorkDirState}, int{c.state}) << c.base;
    EXPECT_EQ(rs->WorkDir, c.work_dir) << c.base;
    // Only a foreign work directory is said at once; the others wait for
    // the first archive.
    EXPECT_EQ(dos.StdErr().empty(), c.state != kWorkDirNotOwn) << c.base;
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
