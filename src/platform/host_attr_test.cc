#include "platform/host_attr.h"

#include <gtest/gtest.h>

#include <ctime>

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
  // The answer kept for the last time asked serves that time only.
  EXPECT_EQ(PackDosTime(t), packed);
  EXPECT_EQ(PackDosTime(t + 3600), packed + (1u << 11));
  EXPECT_EQ(PackDosTime(t), packed);
}

TEST(DosTimeTest, TimesBefore1980ReadAsItsFirstSecond) {
  EXPECT_EQ(PackDosTime(LocalTime(1979, 12, 31, 23, 59, 58)), 0x00210000u);
  // Time 0 falls before 1980 in every time zone.
  EXPECT_EQ(PackDosTime(0), 0x00210000u);
  EXPECT_EQ(PackDosTime(LocalTime(1980, 1, 1, 0, 0, 0)), 0x00210000u);
}

}  // namespace
}  // namespace pixo
