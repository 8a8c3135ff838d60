#include "display_options.h"

#include <gtest/gtest.h>

namespace pixoview {
namespace {

TEST(DisplayOptionsTest, SizeIsColumnsByRowsWithinBounds) {
  struct Case {
    const char* text;
    bool ok;
    int cols, rows;
  };
  const Case cases[] = {
      {"40x10", true, 40, 10}, {"1x1", true, 1, 1},     {"1000x1000", true, 1000, 1000},
      {"0x10", false, 0, 0},   {"40x0", false, 0, 0},   {"1001x10", false, 0, 0},
      {"40X10", false, 0, 0},  {"40x", false, 0, 0},    {"x10", false, 0, 0},
      {"40", false, 0, 0},     {"-4x10", false, 0, 0},  {"+4x10", false, 0, 0},
      {"4x10x2", false, 0, 0}, {"40 x10", false, 0, 0}, {"99999999999x1", false, 0, 0},
  };
  for (const Case& c : cases) {
    int cols = 0, rows = 0;
    EXPECT_EQ(ParseSize(c.text, &cols, &rows), c.ok) << c.text;
    EXPECT_EQ(cols, c.cols) << c.text;
    EXPECT_EQ(rows, c.rows) << c.text;
  }
}

TEST(DisplayOptionsTest, FormatsAndColoursAreNamedExactly) {
  Format format = Format::kAuto;
  EXPECT_TRUE(ParseFormat("iterm", &format));
  EXPECT_EQ(format, Format::kIterm);
  EXPECT_TRUE(ParseFormat("sixels", &format));
  EXPECT_EQ(format, Format::kSixels);
  for (const char* bad : {"", "sixel", "Kitty", "auto"}) EXPECT_FALSE(ParseFormat(bad, &format));
  Colors colors = Colors::kAuto;
  EXPECT_TRUE(ParseColors("none", &colors));
  EXPECT_EQ(colors, Colors::kNone);
  EXPECT_TRUE(ParseColors("full", &colors));
  EXPECT_EQ(colors, Colors::kFull);
  for (const char* bad : {"", "8", "truecolor", "256 "}) EXPECT_FALSE(ParseColors(bad, &colors));
}

TEST(DisplayOptionsTest, SixelsAreAttribute4OfTheAnswer) {
  struct Case {
    const char* answer;
    bool sixels;
  };
  const Case cases[] = {
      {"\x1b[?62;4;22c", true},     // a VT220-class terminal with sixels
      {"\x1b[?4c", true},           //
      {"\x1b[?64;1;9;14c", false},  // 14 is not 4
      {"\x1b[?1;2c", false},        // a VT100 with advanced video
      {"\x1b[?62;44c", false},      //
      {"\x1b[?62;4", false},        // cut short
      {"", false},                  //
      {"junk\x1b[?63;4c", true},    // typed-ahead bytes before the answer
  };
  for (const Case& c : cases) EXPECT_EQ(AttributesListSixels(c.answer), c.sixels) << c.answer + 1;
}

TEST(DisplayOptionsTest, DumbTerminalsAndNoColorWantPlainText) {
  EXPECT_TRUE(PlainTextWanted("dumb", nullptr));
  EXPECT_TRUE(PlainTextWanted("xterm", "1"));
  EXPECT_FALSE(PlainTextWanted("xterm", ""));  // an empty NO_COLOR asks for nothing
  EXPECT_FALSE(PlainTextWanted("xterm-256color", nullptr));
  EXPECT_FALSE(PlainTextWanted(nullptr, nullptr));
}

}  // namespace
}  // namespace pixoview
