#include "platform/host_console.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace pixo {
namespace {

// Everything written to the write end of a pipe, once it is closed.
std::string Drain(int fd) {
  std::string out;
  char buf[256];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
  return out;
}

std::string WriteThrough(bool utf8, std::initializer_list<std::string> writes) {
  int p[2];
  EXPECT_EQ(pipe(p), 0);
  {
    StdOutWriter w(p[1], utf8);
    for (const std::string& s : writes) w.Write(s);
    w.Flush(true);
  }
  close(p[1]);
  std::string out = Drain(p[0]);
  close(p[0]);
  return out;
}

TEST(StdOutWriterTest, EscapesUtf8C1ControlsOutsideAUtf8Locale) {
  // CSI in UTF-8 form, also when a write ends between its two bytes; the
  // rest passes as it is.
  EXPECT_EQ(WriteThrough(false, {"a\xc2\x9b"
                                 "2J\n"}),
            "a\\xC2\\x9B2J\n");
  EXPECT_EQ(WriteThrough(false, {"a\xc2",
                                 "\x9b"
                                 "2J\n"}),
            "a\\xC2\\x9B2J\n");
  EXPECT_EQ(WriteThrough(false, {"\x82\xa0\xc2", "\xa0\n"}), "\x82\xa0\xc2\xa0\n");
  EXPECT_EQ(WriteThrough(false, {"end\xc2"}), "end\xc2");
}

TEST(StdOutWriterTest, ConvertsACharacterSplitAcrossWrites) {
  // "a" in hiragana (0x82 0xA0), its lead byte at the end of a write.
  EXPECT_EQ(WriteThrough(true, {"x\x82", "\xa0y"}), "x\xe3\x81\x82y");
  // A second byte 0x5C is part of the character ("table", 0x95 0x5C).
  EXPECT_EQ(WriteThrough(true, {"\x95", "\x5c\n"}), "\xe8\xa1\xa8\n");
}

TEST(StdOutWriterTest, PassesBytesThatAreNoShiftJis) {
  // 0x80 is shown escaped, since a terminal could take it for a control;
  // a lead byte left at the very end passes.
  EXPECT_EQ(WriteThrough(true, {"\x80\xa1", "\x82"}), "\\x80\xef\xbd\xa1\x82");
  EXPECT_EQ(WriteThrough(true, {"\xa0\xfd"}), "\xa0\xfd");
}

TEST(StdOutWriterTest, ShowsControlCharactersEscapedUnderUtf8) {
  EXPECT_EQ(WriteThrough(true, {"a\x1b[2J\tb\x7f\n"}), "a\\x1B[2J\\x09b\\x7F\n");
  EXPECT_EQ(WriteThrough(false, {"a\x1b\n"}), "a\x1b\n") << "Shift-JIS output as it stands";
}

TEST(StdOutWriterTest, WritesShiftJisAsItStandsUnderTheCLocale) {
  EXPECT_EQ(WriteThrough(false, {"x\x82", "\xa0"}), "x\x82\xa0");
}

TEST(KeyReaderTest, TranslatesAndDropsAsAKeyboardDoes) {
  struct Case {
    std::string input;
    std::string keys;  // the keys read until two ends of input
  } cases[] = {
      {"ab", "ab\x03\x03"},
      {"\x7f", "\x08\x03\x03"},
      {"\x1b[A\x1b[15~\x1bOPq", "q\x03\x03"},  // cursor and function keys
      {"\x1b[[Ax", "x\x03\x03"},               // a Linux console function key
      {"\x1bz", "\x1bz\x03\x03"},              // Escape, then a key
      {"\x1b", "\x1b\x03\x03"},                // Escape alone
      {"\r", "\r\x03\x03"},
  };
  for (const Case& c : cases) {
    int p[2];
    ASSERT_EQ(pipe(p), 0);
    ASSERT_EQ(write(p[1], c.input.data(), c.input.size()), static_cast<ssize_t>(c.input.size()));
    close(p[1]);
    KeyReader reader(p[0]);
    std::string keys;
    for (size_t i = 0; i < c.keys.size(); ++i) keys += static_cast<char>(reader.ReadKey());
    EXPECT_EQ(keys, c.keys) << c.input;
    close(p[0]);
  }
}

}  // namespace
}  // namespace pixo
