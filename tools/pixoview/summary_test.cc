#include "summary.h"

#include <gtest/gtest.h>

namespace pixoview {
namespace {

TEST(ShowableTextTest, ConvertsAndEscapesForEachOutputForm) {
  struct Case {
    const char* sjis;
    TextOutput form;
    const char* shown;
  };
  const Case cases[] = {
      {"TAMA", TextOutput::kUtf8, "TAMA"},
      {"\x82\xbd\x82\xdc", TextOutput::kUtf8, "\xe3\x81\x9f\xe3\x81\xbe"},  // "tama" in hiragana
      {"\xb1\xb2", TextOutput::kUtf8, "\xef\xbd\xb1\xef\xbd\xb2"},          // half-width "a i"
      {"a\x1b[2Jb", TextOutput::kUtf8, "a\\x1b[2Jb"},                       // escape sequence
      {"a\rb\nc\x7f", TextOutput::kUtf8, "a\\x0db\\x0ac\\x7f"},
      {"\x80", TextOutput::kUtf8, "\\x80"},  // no Shift-JIS character
      {"\x82", TextOutput::kUtf8, "\\x82"},  // a lead byte alone
      {"\xa0", TextOutput::kUtf8, "\\xa0"},  // no Shift-JIS character
      {"say \"hi\" \\", TextOutput::kUtf8, "say \\\"hi\\\" \\\\"},
      {"\x82\xbd\x1b", TextOutput::kShiftJis, "\x82\xbd\\x1b"},
      {"\x82\x1b", TextOutput::kShiftJis, "\\x82\\x1b"},
      {"\x82\xbd!", TextOutput::kAscii, "\\x82\\xbd!"},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowableText(c.sjis, c.form), c.shown) << c.sjis;
}

TEST(SummaryLineTest, NamesFormatSizeColoursAuthorAndComment) {
  Image img;
  img.format = ImageFormat::kMag;
  img.width = 640;
  img.height = 200;
  img.colors = 16;
  img.lines_200 = true;
  img.author = "\x82\xbd\x82\xdc";
  img.comment = "cat\x07";
  EXPECT_EQ(SummaryLine(img, TextOutput::kUtf8),
            "MAG 640x200 (200-line), 16 colours, author \"\xe3\x81\x9f\xe3\x81\xbe\", comment "
            "\"cat\\x07\"");
  img.format = ImageFormat::kPi;
  img.lines_200 = false;
  img.colors = 256;
  img.author.clear();
  EXPECT_EQ(SummaryLine(img, TextOutput::kAscii),
            "PI 640x200, 256 colours, author \"\", comment \"cat\\x07\"");
}

}  // namespace
}  // namespace pixoview
