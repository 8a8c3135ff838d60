/*
 * Checks unpacking and packing against the same table of values, including both ends of the year
 * range.
 */
#include "platform/dos_time.h"

#include <gtest/gtest.h>

namespace pixo {
namespace {

TEST(DosTimeTest, FieldsAndPackedFormAgreeAtTheEdgesOfTheRange) {
  struct Row {
    uint32_t packed;
    DosDateTime fields;
  };
  // In the last row 0x2D5A holds 22, 10 and 26 (2002-10-26), and 0x6C2D holds 13, 33 and 13, the
  // last doubled to 26 seconds.
  const Row rows[] = {
      {0x00210000u, {1980, 1, 1, 0, 0, 0}},
      {0xFF9FBF7Du, {2107, 12, 31, 23, 59, 58}},
      {0x2D5A6C2Du, {2002, 10, 26, 13, 33, 26}},
  };
  for (const Row& row : rows) {
    const DosDateTime t = UnpackDosDateTime(row.packed);
    EXPECT_EQ(t.year, row.fields.year) << std::hex << row.packed;
    EXPECT_EQ(t.month, row.fields.month) << std::hex << row.packed;
    EXPECT_EQ(t.day, row.fields.day) << std::hex << row.packed;
    EXPECT_EQ(t.hour, row.fields.hour) << std::hex << row.packed;
    EXPECT_EQ(t.minute, row.fields.minute) << std::hex << row.packed;
    EXPECT_EQ(t.second, row.fields.second) << std::hex << row.packed;
    // Packs the expected fields, not t, so an unpacking error cannot cancel out a packing one.
    EXPECT_EQ(PackDosDateTime(row.fields), row.packed) << std::hex << row.packed;
  }
  // An odd second goes down to the two-second step below it.
  EXPECT_EQ(PackDosDateTime({2002, 10, 26, 13, 33, 27}), 0x2D5A6C2Du);
}

}  // namespace
}  // namespace pixo
