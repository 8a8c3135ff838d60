// The bitmap font: glyphs of 8 and 16 pixels, the replacement glyph for
// what the font lacks, and text cut to its room with a "~".

#include "bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

namespace pixoview {
namespace {

// A font of four glyphs: "A" a full block 8 wide, "~" its top row only,
// U+732B (a kanji) a full block 16 wide, and the replacement glyph with
// its left column set.
std::string TinyFont() {
  return "0041:" + std::string(32, 'F') + "\n" + "007E:FF" + std::string(30, '0') + "\n" +
         "732B:" + std::string(64, 'F') + "\n" + "FFFD:" +
         [] {
           std::string rows;
           for (int i = 0; i < 16; ++i) rows += "80";
           return rows;
         }() +
         "\r\n" + "bad line\n";
}

RgbBitmap Blank(int width) {
  RgbBitmap b;
  b.width = width;
  b.height = BitmapFont::kHeight;
  b.rgb.assign(static_cast<size_t>(width) * b.height * 3, 0);
  return b;
}

// The columns of row y that are set, as '#' and '.'.
std::string Row(const RgbBitmap& b, int y) {
  std::string row;
  for (int x = 0; x < b.width; ++x)
    row += b.rgb[(static_cast<size_t>(y) * b.width + x) * 3] ? '#' : '.';
  return row;
}

TEST(BitmapFontTest, DrawsGlyphsOfBothWidthsAndReplacesWhatItLacks) {
  BitmapFont font;
  ASSERT_TRUE(font.Parse(TinyFont()));
  RgbBitmap b = Blank(40);
  // "A", the kanji 猫 in UTF-8, a byte that is no UTF-8, "B" (not in the font).
  EXPECT_EQ(font.Draw("A\xe7\x8c\xab\xff"
                      "B",
                      0, 0, 40, Rgb{255, 255, 255}, &b),
            40);
  EXPECT_EQ(Row(b, 5), "#########################.......#.......");
}

TEST(BitmapFontTest, TextThatDoesNotFitEndsWithATilde) {
  BitmapFont font;
  ASSERT_TRUE(font.Parse(TinyFont()));
  RgbBitmap b = Blank(40);
  // Four "A" need 32 pixels; in 24 come two and the "~".
  EXPECT_EQ(font.Draw("AAAA", 0, 0, 24, Rgb{255, 255, 255}, &b), 24);
  EXPECT_EQ(Row(b, 0), "########################................");
  EXPECT_EQ(Row(b, 1), "################........................");
  // What fits exactly is not cut.
  RgbBitmap exact = Blank(40);
  EXPECT_EQ(font.Draw("AAA", 0, 0, 24, Rgb{255, 255, 255}, &exact), 24);
  EXPECT_EQ(Row(exact, 1), "########################................");
}

TEST(BitmapFontTest, AFontWithoutGlyphsIsRefused) {
  BitmapFont font;
  EXPECT_FALSE(font.Parse("no glyphs here\n0041:12\n"));
  std::string error;
  EXPECT_FALSE(font.Load("/nonexistent/unifont.hex", &error));
  EXPECT_NE(error.find("/nonexistent/unifont.hex"), std::string::npos);
  EXPECT_TRUE(font.Load(PIXOVIEW_FONT, &error)) << error;
  EXPECT_EQ(font.Width('A'), 8);
  EXPECT_EQ(font.Width(0x732B), 16);  // the kanji of 猫
  EXPECT_EQ(font.Width(0x3042), 16);  // hiragana あ
}

}  // namespace
}  // namespace pixoview
