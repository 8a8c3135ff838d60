#include "platform/terminal_text.h"

#include <gtest/gtest.h>

#include <string>

namespace pixo {
namespace {

TEST(TerminalSafeTest, EscapesEveryControlCharacterOfUtf8) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain \xe3\x81\x82 text", "plain \xe3\x81\x82 text"},
      {"\x1b]0;x\x07", "\\x1B]0;x\\x07"},
      {"a\nb\tc\r", "a\\x0Ab\\x09c\\x0D"},
      {"del\x7f", "del\\x7F"},
      {"csi\xc2\x9b"
       "2J",
       "csi\\xC2\\x9B2J"},               // U+009B
      {"nel\xc2\x85", "nel\\xC2\\x85"},  // U+0085
      {"nbsp\xc2\xa0", "nbsp\xc2\xa0"},  // U+00A0 is no control
      {"lone\x9b"
       "2J",
       "lone\\x9B2J"},           // a C1 byte of no character
      {"lone\xfd", "lone\xfd"},  // other stray bytes stand
      {"cut\xe3\x81", "cut\xe3\\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(TerminalSafe(c.text), c.shown) << c.text;
  EXPECT_EQ(TerminalSafe("line\n", true), "line\n");
  EXPECT_EQ(TerminalSafe("\x1b", false, kLowerHex), "\\x1b");
}

TEST(TerminalSafeTest, LeavesDoubleByteShiftJisAlone) {
  // 0x9B is a lead byte there, 0x5C a trail byte.
  EXPECT_EQ(TerminalSafeBytes("\x9b\x5c\x82\xa0\x1b\n"), "\x9b\x5c\x82\xa0\\x1B\\x0A");
  EXPECT_EQ(TerminalSafeBytes("a\n", true), "a\n");
}

// Outside a UTF-8 locale the terminal is most often UTF-8 all the same:
// the UTF-8 forms of C1 controls are escaped there too.
TEST(TerminalSafeTest, EscapesUtf8C1ControlsInEveryLocale) {
  struct Case {
    std::string text;
    std::string bytes_shown;  // TerminalSafeBytes
    std::string own_shown;    // WithoutUtf8C1
  };
  const Case cases[] = {
      {"csi\xc2\x9b"
       "2J",
       "csi\\xC2\\x9B2J", "csi\\xC2\\x9B2J"},
      {"\xc2\x80\xc2\x9f", "\\xC2\\x80\\xC2\\x9F", "\\xC2\\x80\\xC2\\x9F"},
      {"\xc2\xa0\xc2", "\xc2\xa0\xc2", "\xc2\xa0\xc2"},  // no C1, and a last C2 alone
      {"\x1b[B\xc2\x85", "\\x1B[B\\xC2\\x85", "\x1b[B\\xC2\\x85"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TerminalSafeBytes(c.text), c.bytes_shown) << c.text;
    EXPECT_EQ(WithoutUtf8C1(c.text), c.own_shown) << c.text;
    // Appended, as standard output takes it: what stood before is kept.
    std::string out = "before ";
    AppendWithoutUtf8C1(&out, c.text);
    EXPECT_EQ(out, "before " + c.own_shown) << c.text;
  }
}

}  // namespace
}  // namespace pixo
