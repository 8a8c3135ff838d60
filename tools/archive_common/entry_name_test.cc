#include "entry_name.h"

#include <gtest/gtest.h>

namespace archive_common {
namespace {

struct NameCase {
  const char* stored;
  bool utf8;
  const char* host_name;  // nullptr: refused
  bool leaves;
};

class FlatEntryNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(FlatEntryNameTest, GivesTheFlatHostName) {
  const NameCase& c = GetParam();
  EntryName n = FlatEntryName(c.stored, c.utf8);
  if (c.host_name) {
    EXPECT_TRUE(n.usable) << n.problem;
    EXPECT_EQ(n.host_name, c.host_name);
  } else {
    EXPECT_FALSE(n.usable) << n.host_name;
    EXPECT_FALSE(n.problem.empty());
  }
  EXPECT_EQ(n.stored_path_leaves, c.leaves);
}

INSTANTIATE_TEST_SUITE_P(
    Names, FlatEntryNameTest,
    testing::Values(NameCase{"CAT.MAG", false, "CAT.MAG", false},
                    NameCase{"PICS\\TAMA\\CAT.MAG", false, "CAT.MAG", false},
                    NameCase{"pics/tama/cat.mag", false, "cat.mag", false},
                    // "表" is 0x95 0x5C: its second byte is no separator.
                    NameCase{"\x95\x5c.MAG", false, "\xe8\xa1\xa8.MAG", false},
                    NameCase{"DIR\\\x95\x5c\x95\x5c.PI", false, "\xe8\xa1\xa8\xe8\xa1\xa8.PI",
                             false},
                    // With the UTF-8 flag the bytes are taken as they are, 0x5C included.
                    NameCase{"a\\\xe8\xa1\xa8.mag", true, "\xe8\xa1\xa8.mag", false},
                    // Bytes that are no Shift-JIS stay as they are.
                    NameCase{"X\xff\xb1.MAG", false, "X\xff\xef\xbd\xb1.MAG", false},
                    NameCase{"../../etc/passwd", false, "passwd", true},
                    NameCase{"/tmp/absolute_path.txt", false, "absolute_path.txt", true},
                    NameCase{"C:\\AUTOEXEC.BAT", false, "AUTOEXEC.BAT", true},
                    NameCase{"C:AUTOEXEC.BAT", false, "AUTOEXEC.BAT", true},
                    NameCase{"..", false, nullptr, true}, NameCase{".", false, nullptr, false},
                    NameCase{"", false, nullptr, false}, NameCase{"dir/", false, nullptr, false},
                    NameCase{"a/..", false, nullptr, true},
                    // A lead byte at the very end is a byte of its own.
                    NameCase{"A\\B\x95", false, "B\x95", false}));

TEST(FlatEntryNameTest, NulByteIsRefused) {
  EXPECT_FALSE(FlatEntryName(std::string("a\0b", 3), true).usable);
}

TEST(FlatEntryNameTest, SlashAfterLeadByteNeverReachesTheHost) {
  // 0x2F is no second byte of Shift-JIS; whatever the bytes, no '/' survives.
  EntryName n = FlatEntryName("x\x95/evil", false);
  ASSERT_TRUE(n.usable);
  EXPECT_EQ(n.host_name.find('/'), std::string::npos);
}

}  // namespace
}  // namespace archive_common
