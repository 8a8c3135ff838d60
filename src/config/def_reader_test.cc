#include "config/def_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

// Reads lines as the configuration reader does: one line, then the
// end-of-file test, until it says the end is reached.
std::vector<std::string> ReadAll(MemoryDos& dos, std::string_view path) {
  DefReader reader;
  EXPECT_EQ(OpenDefReader(reader, dos, path), kDosOk);
  std::vector<std::string> lines;
  for (bool at_end = false; !at_end && lines.size() < 1000;) {
    Text255 line;
    EXPECT_EQ(ReadDefLine(reader, &line), kDosOk);
    lines.emplace_back(line.View());
    EXPECT_EQ(DefReaderAtEnd(reader, &at_end), kDosOk);
  }
  EXPECT_EQ(CloseDefReader(reader), kDosOk);
  return lines;
}

struct LinesCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> lines;
};

class DefReaderLinesTest : public ::testing::TestWithParam<LinesCase> {};

TEST_P(DefReaderLinesTest, SplitsTheFileIntoLines) {
  MemoryDos dos;
  dos.AddFile("C:\\PIXO.DEF", GetParam().bytes);
  EXPECT_EQ(ReadAll(dos, "C:\\PIXO.DEF"), GetParam().lines) << GetParam().what;
  EXPECT_EQ(dos.OpenHandleCount(), 0);
}

const std::string k300 = std::string(255, 'a') + std::string(45, 'b');

INSTANTIATE_TEST_SUITE_P(
    Rows, DefReaderLinesTest,
    ::testing::Values(
        LinesCase{"CR LF", "one\r\ntwo\r\n", {"one", "two"}},
        LinesCase{"CR alone", "one\rtwo\r", {"one", "two"}},
        LinesCase{"LF alone", "one\ntwo\n", {"one", "two"}},
        LinesCase{"LF and CR LF mixed", "one\ntwo\r\nthree", {"one", "two", "three"}},
        LinesCase{"LF CR gives an empty line", "one\n\rtwo", {"one", "", "two"}},
        LinesCase{"CR CR LF gives an empty line", "one\r\r\ntwo", {"one", "", "two"}},
        LinesCase{"last line without a line end", "one\r\ntwo", {"one", "two"}},
        LinesCase{"empty lines inside", "one\r\n\r\ntwo\r\n", {"one", "", "two"}},
        LinesCase{"empty file", "", {""}},
        LinesCase{"0x1A ends the file inside a line", "one\r\ntw\x1Ao\r\nthree\r\n", {"one", "tw"}},
        LinesCase{"0x1A after the last line end", "one\r\n\x1A", {"one"}},
        LinesCase{"0x1A after a CR, before its LF", "one\r\x1A\ntwo", {"one"}},
        LinesCase{"0x1A at the start", "\x1Aone\r\n", {""}},
        LinesCase{"a 300-byte line keeps 255 bytes",
                  k300 + "\r\nnext\r\n",
                  {std::string(255, 'a'), "next"}},
        LinesCase{"a long line is skipped to its line end",
                  k300 + "\n\nrest\rnext",
                  {std::string(255, 'a'), "", "rest", "next"}},
        LinesCase{"Shift-JIS bytes pass as they are",
                  "\x82\xa0\x95\x5c,\x82\xa2\r\n",
                  {"\x82\xa0\x95\x5c,\x82\xa2"}}));

TEST(DefReaderTest, LinesAcrossManyBlocksComeWhole) {
  MemoryDos dos;
  std::string bytes;
  std::vector<std::string> expected;
  for (int i = 0; i < 200; ++i) {
    std::string line = "line" + std::to_string(i) + std::string(static_cast<size_t>(i % 37), 'x');
    bytes += line + "\r\n";
    expected.push_back(line);
  }
  dos.AddFile("C:\\PIXO.DEF", bytes);
  std::vector<std::string> got = ReadAll(dos, "C:\\PIXO.DEF");
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], expected[i]) << i;
}

TEST(DefReaderTest, ReadingAtTheEndGivesEmptyLines) {
  MemoryDos dos;
  dos.AddFile("C:\\PIXO.DEF", "only\r\n");
  DefReader reader;
  ASSERT_EQ(OpenDefReader(reader, dos, "C:\\PIXO.DEF"), kDosOk);
  Text255 line;
  ASSERT_EQ(ReadDefLine(reader, &line), kDosOk);
  EXPECT_EQ(line, "only");
  for (int i = 0; i < 2; ++i) {
    line = "stale";
    EXPECT_EQ(ReadDefLine(reader, &line), kDosOk);
    EXPECT_TRUE(line.Empty());
  }
  CloseDefReader(reader);
}

TEST(DefReaderTest, AReadFaultIsReported) {
  MemoryDos dos;
  dos.AddFile("C:\\PIXO.DEF", std::string(2000, 'x') + "\r\n");
  dos.FailReadAfter("C:\\PIXO.DEF", 512, kDosReadFault);
  DefReader reader;
  ASSERT_EQ(OpenDefReader(reader, dos, "C:\\PIXO.DEF"), kDosOk);
  Text255 line;
  EXPECT_EQ(ReadDefLine(reader, &line), kDosReadFault);
  CloseDefReader(reader);
}

TEST(DefReaderTest, AMissingFileCannotBeOpened) {
  MemoryDos dos;
  DefReader reader;
  EXPECT_EQ(OpenDefReader(reader, dos, "C:\\PIXO.DEF"), kDosFileNotFound);
}

}  // namespace
}  // namespace pixo
