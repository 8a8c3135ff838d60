#include "state/free_space.h"

#include <gtest/gtest.h>

#include <string>

#include "testing/filing_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

// "転送先の空容量は最低64k必要です." (the destination needs at least 64k of free space)
const char kTooLittleSpace[] =
    "\x93\x5d\x91\x97\x90\xe6\x82\xcc\x8b\xf3\x97\x65\x97\xca\x82\xcd\x8d\xc5\x92\xe1"
    "64k"
    "\x95\x4b\x97\x76\x82\xc5\x82\xb7.\n";

class CheckFreeSpaceTest : public FilingTest {};

TEST_F(CheckFreeSpaceTest, PassesOnlyAboveSixtyFourKilobytes) {
  struct Case {
    int64_t free;  // -1: the destination drive names no drive
    int status;    // -1: returned
  };
  const Case cases[] = {{65537, -1}, {65536, 101}, {0, 101}, {-1, 101}};
  for (const Case& c : cases) {
    SetUp();
    if (c.free >= 0) {
      dos_->SetFreeBytes('D', c.free);
    } else {
      SetOptions(*rs_, [&](RunOptions& o) { o.dest_drive = 5; });  // E:
    }
    EXPECT_EQ(Run(CheckFreeSpace), c.status) << c.free;
    EXPECT_EQ(dos_->StdOut(), c.status == 101 ? kTooLittleSpace : "") << c.free;
    EXPECT_EQ(WorkDirCleaned(), c.status == 101) << c.free;
  }
}

TEST_F(CheckFreeSpaceTest, DiskFreeBytesIsMinusOneForAnInvalidDrive) {
  dos_->SetFreeBytes('D', 123456);
  EXPECT_EQ(DiskFreeBytes(*rs_, 4), 123456);
  EXPECT_EQ(DiskFreeBytes(*rs_, 5), -1);
}

// A disk far larger than a signed 32-bit count holds.
class HugeDiskDos : public MemoryDos {
 public:
  DosDiskFree DiskFree(uint8_t) override { return {64, 0x100000, 512}; }  // 32 GiB
};

TEST(DiskFreeBytesTest, HugeDiskDoesNotWrapToAFailingCount) {
  HugeDiskDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  EXPECT_EQ(DiskFreeBytes(*rs, 4), INT32_MAX);
  CheckFreeSpace(*rs);  // returns
  EXPECT_EQ(dos.StdOut(), "");
}

}  // namespace
}  // namespace pixo
