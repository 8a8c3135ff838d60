#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>

namespace pixo {
namespace {

TEST(TextTest, StoringALongerTextKeepsItsFirstBytes) {
  Text<8> name("ABCDEFGHIJKLMNOPQRST");  // a 20-byte name into an 8-byte field
  EXPECT_EQ(name, "ABCDEFGH");
  Text<79> path(std::string(80, 'p'));
  EXPECT_EQ(path.Length(), 79);
  Text<4> ext;
  ext = Text<12>(".JPEG");
  EXPECT_EQ(ext, ".JPE");
  ext = "";
  EXPECT_TRUE(ext.Empty());
}

TEST(TextTest, JoiningIsCutAt255Bytes) {
  Text255 a(std::string(200, 'a'));
  Text<79> b(std::string(79, 'b'));
  Text255 joined = a + b;
  EXPECT_EQ(joined.Length(), 255);
  EXPECT_EQ(joined.View(), std::string(200, 'a') + std::string(55, 'b'));
  EXPECT_EQ((joined + "tail").View(), joined.View());
  EXPECT_EQ(("x" + a + std::string(60, 't')).Length(), 255);
  Text<10> small("12345678");
  small.Append("9abc");
  EXPECT_EQ(small, "123456789a");
  small.Append('!');
  EXPECT_EQ(small, "123456789a");
}

TEST(TextTest, PositionsAreOneBasedAndAMissingTextIsAtZero) {
  Text255 t("C:\\DOS;C:\\BIN;");
  struct Row {
    const char* needle;
    int pos;
  };
  const Row rows[] = {
      {"C", 1}, {";", 7}, {"C:\\BIN", 8},           {"BIN;", 11},
      {"X", 0}, {"", 0},  {"C:\\DOS;C:\\BIN;+", 0},  // longer than the text
  };
  for (const Row& row : rows) EXPECT_EQ(t.Pos(row.needle), row.pos) << row.needle;
  EXPECT_EQ(t.Pos(';'), 7);
  EXPECT_EQ(t.At(1), 'C');
  EXPECT_EQ(t.At(0), 0);
  EXPECT_EQ(t.At(15), 0);
  EXPECT_EQ(t.Last(), ';');
  EXPECT_EQ(Text<5>().Last(), 0);
}

TEST(TextTest, SubTakesNothingPastTheEndOrForACountBelowOne) {
  Text<12> t("CAT.MAG");
  struct Row {
    int pos, count;
    const char* result;
  };
  const Row rows[] = {
      {1, 3, "CAT"}, {4, 4, ".MAG"}, {5, 100, "MAG"}, {7, 1, "G"},  {8, 1, ""},
      {200, 5, ""},  {2, 0, ""},     {2, -1, ""},     {0, 2, "CA"}, {-3, 2, "CA"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(t.Sub(row.pos, row.count), row.result) << row.pos << "," << row.count;
  }
  EXPECT_EQ(t.From(5), "MAG");
  EXPECT_EQ(t.From(8), "");
}

TEST(TextTest, DeleteTruncateAndAppendAtTheEdges) {
  struct Row {
    int pos, count;
    const char* result;
  };
  const Row rows[] = {
      {1, 1, "BCDE"},  {5, 1, "ABCD"},  {4, 99, "ABC"},  {1, 5, ""},
      {6, 1, "ABCDE"}, {0, 1, "ABCDE"}, {2, 0, "ABCDE"}, {2, -2, "ABCDE"},
  };
  for (const Row& row : rows) {
    Text<5> t("ABCDE");
    t.Delete(row.pos, row.count);
    EXPECT_EQ(t, row.result) << row.pos << "," << row.count;
  }
  Text<5> t("ABCDE");
  t.Truncate(9);
  EXPECT_EQ(t, "ABCDE");
  t.Truncate(2);
  EXPECT_EQ(t, "AB");
  t.Truncate(-1);
  EXPECT_TRUE(t.Empty());
  t.Append("");
  EXPECT_TRUE(t.Empty());
  Text<5> dots("A.B.C");
  dots.RemoveAll('.');
  EXPECT_EQ(dots, "ABC");
}

TEST(TextTest, ComparisonsAreExactBytes) {
  EXPECT_TRUE(Text<8>("TAMA") == Text<79>("TAMA"));
  EXPECT_FALSE(Text<8>("TAMA") == Text<8>("tama"));
  EXPECT_FALSE(Text<8>("TAMA") == "TAMA ");
  EXPECT_FALSE(Text<8>("TAM") == "TAMA");
  EXPECT_TRUE(Text<8>(std::string_view("A\0B", 3)) == std::string_view("A\0B", 3));
  EXPECT_FALSE(Text<8>(std::string_view("A\0B", 3)) == "A");
  EXPECT_TRUE(Text<12>("\x82\xa0").StartsWith("\x82"));
  EXPECT_FALSE(Text<12>("AB").StartsWith("ABC"));
}

TEST(TextTest, LaysOutItsLengthByteBeforeTheBytes) {
  EXPECT_EQ(sizeof(Text<79>), 80u);
  EXPECT_EQ(sizeof(Text255), 256u);
  EXPECT_EQ(offsetof(Text<79>, length), 0u);
  Text<79> t("TAMA");
  unsigned char raw[80];
  std::memcpy(raw, &t, sizeof raw);
  EXPECT_EQ(raw[0], 4);
  EXPECT_EQ(std::memcmp(raw + 1, "TAMA", 4), 0);
}

TEST(TextTest, DecimalTextWritesSignedNumbers) {
  EXPECT_EQ(DecimalText(0), "0");
  EXPECT_EQ(DecimalText(101), "101");
  EXPECT_EQ(DecimalText(-5), "-5");
  EXPECT_EQ(DecimalText(2147483647), "2147483647");
  EXPECT_EQ(DecimalText(-2147483648LL), "-2147483648");
}

}  // namespace
}  // namespace pixo
