#include "platform/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/encoding.h"

namespace pixo {
namespace {

TEST(SjisTest, LeadBytesAreTheTwoRangesOnly) {
  struct Row {
    uint8_t byte;
    bool lead;
  };
  const Row rows[] = {
      {0x5C, false}, {0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true},  {0xA0, false},
      {0xB1, false}, {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}, {0xFF, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsSjisLeadByte(row.byte), row.lead) << int(row.byte);
}

TEST(SjisTest, TrailBytesAreFrom0x40To0xFcBut0x7f) {
  struct Row {
    uint8_t byte;
    bool trail;
  };
  const Row rows[] = {
      {0x3F, false}, {0x40, true}, {0x5C, true}, {0x7E, true},
      {0x7F, false}, {0x80, true}, {0xFC, true}, {0xFD, false},
  };
  for (const Row& row : rows) EXPECT_EQ(IsSjisTrailByte(row.byte), row.trail) << int(row.byte);
}

TEST(SjisTest, UpperCaseTouchesSingleByteLettersOnly) {
  struct Row {
    const char* in;
    const char* out;
  };
  const Row rows[] = {
      {"tama.mag", "TAMA.MAG"},
      {"\x82\x61"
       "a",
       "\x82\x61"
       "A"},                                     // fullwidth B, then a: the 0x61 inside stays
      {"\x83\x61\x83\x7a", "\x83\x61\x83\x7a"},  // two katakana whose second bytes are letters
      {"\xb1z", "\xb1Z"},                        // single-byte katakana, then z
      {"a\x82", "A\x82"},                        // a lead byte at the very end
      {"\xE0"
       "a"
       "b",
       "\xE0"
       "aB"},
  };
  for (const Row& row : rows) {
    Text<12> t(row.in);
    SjisUpperCase(t);
    EXPECT_EQ(t, row.out) << row.in;
  }
}

TEST(SjisTest, ASeparatorAfterALeadByteIsPartOfTheCharacter) {
  // 0x95 0x5C is one character whose second byte is `\`.
  std::string_view s =
      "A\\\x95\x5C"
      "B\\";
  EXPECT_FALSE(IsSjisTrailByteAt(s, 1));
  EXPECT_TRUE(IsSjisTrailByteAt(s, 3));
  EXPECT_FALSE(IsSjisTrailByteAt(s, 5));
  EXPECT_EQ(SjisFindLast(s, '\\'), 5u);
  EXPECT_EQ(SjisFindLast("A\\\x95\x5C", '\\'), 1u);
  EXPECT_EQ(SjisFindLast("\x95\x5C", '\\'), std::string_view::npos);
  EXPECT_EQ(SjisFindLast("\x5C\x95", '\\'), 0u);
  EXPECT_EQ(SjisFindLastOf("A/B\\C/\x95\x5C", "\\/"), 5u);  // the 0x5C of 表 is no separator
  EXPECT_EQ(SjisFindLastOf("ABC", "\\/"), std::string_view::npos);
  // Text of single bytes alone, and with a katakana byte (no lead byte).
  EXPECT_EQ(SjisFindLast("C:\\DIR\\A.MAG", '\\'), 6u);
  EXPECT_EQ(SjisFindLastOf("C:\\DIR/A.MAG", "\\/"), 6u);
  EXPECT_EQ(SjisFindLast("\xB1\\\xB2", '\\'), 1u);
  EXPECT_FALSE(IsSjisTrailByteAt("AB\\C", 2));
}

TEST(EncodingTest, ConvertsBetweenShiftJisAndUtf8) {
  std::string out;
  ASSERT_TRUE(
      SjisToUtf8("\x82\xa0\xb1"
                 "A\x95\x5C",
                 &out));
  EXPECT_EQ(out,
            "\xe3\x81\x82\xef\xbd\xb1"
            "A\xe8\xa1\xa8");  // あ ｱ A 表
  ASSERT_TRUE(Utf8ToSjis("\xe8\xa1\xa8\\", &out));
  EXPECT_EQ(out, "\x95\x5C\\");
  EXPECT_FALSE(SjisToUtf8("A\x82", &out));             // a lead byte without its second byte
  EXPECT_FALSE(Utf8ToSjis("\xf0\x9f\x98\x80", &out));  // an emoji has no Shift-JIS form
}

TEST(EncodingTest, LenientConversionPassesInvalidBytesThrough) {
  EXPECT_EQ(SjisToUtf8Lenient("A\xff"
                              "B\x82\xa0"),
            "A\xff"
            "B\xe3\x81\x82");
  EXPECT_EQ(SjisToUtf8Lenient("end\x82"), "end\x82");
  EXPECT_EQ(SjisToUtf8Lenient(""), "");
}

TEST(SjisTest, CharactersAndPartsNeverSplitADoubleByteCharacter) {
  struct Row {
    std::string_view text;
    std::vector<size_t> sizes;       // of each character, front to back
    std::vector<std::string> parts;  // between single-byte backslashes
    bool cut_short;                  // ends in a lead byte with nothing behind it
  };
  const Row rows[] = {
      {"", {}, {""}, false},
      {"A\\B", {1, 1, 1}, {"A", "B"}, false},
      {"\x95\x5C\\", {2, 1}, {"\x95\x5C", ""}, false},  // 表 then a separator
      {"\\\\", {1, 1}, {"", "", ""}, false},
      {"A\x81", {1, 1}, {"A\x81"}, true},       // a lead byte that ends the text stands alone
      {"\xB6\\", {1, 1}, {"\xB6", ""}, false},  // half-width katakana is one byte
      // A lead-range byte as a second byte: the pairs decide, not the run.
      {"\x81\x81\x81", {2, 1}, {"\x81\x81\x81"}, true},
      {"\x81\x40\x81\x81", {2, 2}, {"\x81\x40\x81\x81"}, false},
  };
  for (const Row& row : rows) {
    std::vector<size_t> sizes;
    size_t next = 0;
    for (SjisChar c : SjisChars(row.text)) {
      EXPECT_EQ(c.pos, next) << row.text;
      sizes.push_back(c.size);
      next = c.pos + c.size;
    }
    EXPECT_EQ(sizes, row.sizes) << row.text;
    std::vector<std::string> parts;
    ForEachSjisPart(row.text, "\\", [&parts](std::string_view p) { parts.emplace_back(p); });
    EXPECT_EQ(parts, row.parts) << row.text;
    EXPECT_EQ(EndsInLoneLeadByte(row.text), row.cut_short) << row.text;
  }
}

TEST(SjisTest, SingleByteReadingPairsNoLeadByte) {
  std::vector<size_t> sizes;
  for (SjisChar c : SjisChars("\x95\x5C\x81", SjisReading::kSingleBytes)) sizes.push_back(c.size);
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 1, 1}));
}

TEST(SjisSingleBytesOnlyTest, ALeadByteAnywhereInALongTextIsFound) {
  // Long enough to be tested in words and in single bytes after them.
  const std::string ascii = "C:\\COLLECTION\\AUTHOR\\IMAGE.MAG";
  EXPECT_TRUE(SjisSingleBytesOnly(ascii));
  for (size_t at = 0; at < ascii.size(); ++at) {
    for (const char lead : {'\x81', '\x9F', '\xE0', '\xFC'}) {
      std::string text = ascii;
      text[at] = lead;
      EXPECT_FALSE(SjisSingleBytesOnly(text)) << at;
    }
    // 0x80 starts no character of two bytes; from 0x81 up the test is
    // cautious (a katakana byte too sends the caller to the full walk).
    std::string text = ascii;
    text[at] = '\x80';
    EXPECT_TRUE(SjisSingleBytesOnly(text)) << at;
    text[at] = '\xB1';
    EXPECT_FALSE(SjisSingleBytesOnly(text)) << at;
  }
}

}  // namespace
}  // namespace pixo
