#include "platform/host_attr.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "support/temp_dir.h"
#include "testing/local_time.h"

namespace pixo {
namespace {

using pixo_testing::LocalTime;

TEST(DosTimeTest, PacksLocalTimeAndUnpacksItAgain) {
  time_t t = LocalTime(2024, 6, 15, 12, 34, 56);
  uint32_t packed = PackDosTime(t);
  EXPECT_EQ(packed, (44u << 25 | 6u << 21 | 15u << 16) | (12u << 11 | 34u << 5 | 28u));
  EXPECT_EQ(UnpackDosTime(packed), t);
  // Odd seconds are lost: DOS keeps two-second steps.
  EXPECT_EQ(UnpackDosTime(PackDosTime(t + 1)), t);
}

TEST(DosTimeTest, TimesBefore1980ReadAsItsFirstSecond) {
  EXPECT_EQ(PackDosTime(LocalTime(1979, 12, 31, 23, 59, 58)), 0x00210000u);
  EXPECT_EQ(PackDosTime(0), 0x00210000u);
  EXPECT_EQ(PackDosTime(LocalTime(1980, 1, 1, 0, 0, 0)), 0x00210000u);
}

// The word of the entry at path as the layer gives it now.
uint16_t AttrNow(const std::string& path) {
  struct stat st;
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return HostAttr(path, st);
}

// Lets the clock of file times move on: a change in the tick of the last
// one may leave the ctime as it was, on kernels without fine-grained ones.
void NextTick() {
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Where the host keeps records: a temporary directory's file system.
bool KeepsRecords(const std::string& path) {
  return setxattr(path.c_str(), "user.DOSATTRIB", "0x10", 4, 0) == 0 &&
         removexattr(path.c_str(), "user.DOSATTRIB") == 0;
}

TEST(HostAttrTest, TheLayersOwnChangeOfADirectoryIsTakenOnceAnOutsideOneIsSeen) {
  test_support::TempDir tmp;
  const std::string dir = tmp.Path("AUTHOR");
  std::filesystem::create_directory(dir);
  if (!KeepsRecords(dir)) GTEST_SKIP() << "no extended attributes here";
  EXPECT_EQ(AttrNow(dir), kAttrDirectory);
  // A file placed by the layer moves the directory's ctime.
  NoteOwnEntryChange(dir);
  NextTick();
  std::ofstream(dir + "/A.MAG") << "a";
  EXPECT_EQ(AttrNow(dir), kAttrDirectory);
  // The next change is another program's: the hidden bit it records shows.
  NextTick();
  ASSERT_EQ(setxattr(dir.c_str(), "user.DOSATTRIB", "0x12", 4, 0), 0);
  EXPECT_EQ(AttrNow(dir), kAttrDirectory | kAttrHidden);
  // A directory put in the place of one the layer changed has its own.
  NoteOwnEntryChange(dir);
  std::filesystem::rename(dir, tmp.Path("OLD"));
  std::filesystem::create_directory(dir);
  ASSERT_EQ(setxattr(dir.c_str(), "user.DOSATTRIB", "0x14", 4, 0), 0);
  EXPECT_EQ(AttrNow(dir), kAttrDirectory | kAttrSystem);
  // And an own change noted after a program ran is no longer known.
  NoteOwnEntryChange(dir);
  ForgetHostAttrs();
  NextTick();
  ASSERT_EQ(removexattr(dir.c_str(), "user.DOSATTRIB"), 0);
  EXPECT_EQ(AttrNow(dir), kAttrDirectory);
}

TEST(HostAttrTest, WhereNoRecordsAreKeptTheWordFollowsFromTheMode) {
  // procfs keeps no extended attributes of users: asked once, it is not
  // asked again, and every answer is the mode's.
  const std::string dir = "/proc/self";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) GTEST_SKIP() << "no /proc";
  const uint16_t expected =
      kAttrDirectory | ((st.st_mode & S_IWUSR) ? 0 : static_cast<uint16_t>(kAttrReadOnly));
  for (int k = 0; k < 2; ++k) EXPECT_EQ(AttrNow(dir), expected);
  ForgetHostAttrs();
}

}  // namespace
}  // namespace pixo
