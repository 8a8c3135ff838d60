// The viewer program itself: the summary without a terminal, the PNG
// output, the one-line refusal of what is no picture, and the display on a
// pseudo-terminal.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "real_images.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "viewer_test_runs.h"

namespace pixoview {
namespace {

using test_support::TempDir;

using test::Result;
using test::RunOnTerminal;
using test::RunViewer;

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(ViewerSummaryTest, PrintsOneLineWithoutATerminal) {
  struct Case {
    const char* file;
    const char* line;
  };
  const Case cases[] = {
      {"PAT16.MAG",
       "MAG 640x400, 16 colours, author \"TAMA\", comment \"pymag test: 16 colours 640x400 "
       "patterns\"\n"},
      {"PAT256.MAG",
       "MAG 320x200, 256 colours, author \"TAMA\", comment \"pymag test: 256 colours 320x200\"\n"},
      {"SJISUSR.MAG",  // the author in hiragana, converted to UTF-8
       "MAG 480x288, 16 colours, author \"\xe3\x81\x9f\xe3\x81\xbe\", comment \"author field "
       "patched to cp932 bytes after encoding\"\n"},
      {"pc98vn_e004.pi", "PI 480x288, 16 colours, author \"\", comment \"\"\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunViewer({test::RealImage(c.file)});
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ViewerSummaryTest, EscapesControlBytesOfTheHeader) {
  test_support::Picture pic;
  pic.width = 16;
  pic.height = 2;
  pic.pixels.assign(32, 3);
  test_support::MagOptions options;
  options.user = "\x1b]0;owned\x07";
  options.comment = "\x1b[2J";
  TempDir dir;
  const Result r = RunViewer({dir.WriteBytes("EVIL.MAG", test_support::EncodeMag(pic, options))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "MAG 16x2, 16 colours, author \"\\x1b]0;owned\\x07\", comment \"\\x1b[2J\"\n");
}

TEST(ViewerPngTest, WritesThePictureAsAPalettePng) {
  TempDir dir;
  for (const char* name : {"PAT256.MAG", "SMALL64.MAG", "pc98vn_e004.pi"}) {
    const std::string png = dir.Path() + "/out.png";
    const Result r = RunViewer({"--png", png, test::RealImage(name)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    test_support::PngPicture written, expected;
    ASSERT_TRUE(test_support::ReadPng(png, &written));
    const std::string reference =
        std::string(name).ends_with(".pi")
            ? test::RealImage("pc98vn_e004.pi.png")
            : test::RealImage("expected/" + std::string(name, std::string(name).find('.')) +
                              ".png");
    ASSERT_TRUE(test_support::ReadPng(reference, &expected));
    EXPECT_EQ(written.width, expected.width);
    EXPECT_EQ(written.height, expected.height);
    EXPECT_EQ(written.rgb, expected.rgb) << name;
    EXPECT_FALSE(written.indices.empty());
  }
}

TEST(ViewerPngTest, AnUnwritablePathGivesOneLineAndStatus1) {
  const Result r = RunViewer({"--png", "/nonexistent-dir/x.png", test::RealImage("SMALL40.MAG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("cannot create /nonexistent-dir/x.png"), std::string::npos) << r.err;
}

TEST(ViewerRefusalTest, WhatIsNoPictureGivesOneLineAndStatus1) {
  TempDir dir;
  auto pi = test::ReadRealImage("pc98vn_e004.pi");
  pi.resize(pi.size() / 2);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {dir.WriteBytes("CAT.FAR", {'F', 'A', 'L', 'D', 'T', 'A', ' ', 0, 1, 2, 3}),
       "a FAR image, which the viewer cannot draw"},
      {dir.WriteBytes("EMPTY.MAG", {}), "not a MAG or PI image"},
      {dir.WriteBytes("HALF.PI", pi), "truncated PI image: picture data cut short"},
      {dir.Path() + "/MISSING.MAG", "No such file or directory"},
      {dir.Path(), "not a file"},
  };
  for (const Case& c : cases) {
    const Result r = RunViewer({c.path});
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    EXPECT_EQ(r.err, "PIXOVIEW.EXE: " + c.path + ": " + c.reason + "\n");
  }
}

TEST(ViewerRefusalTest, EveryImageCutAtTenLengthsGivesOneLineAndStatus1) {
  TempDir dir;
  for (const char* name : {"PAT16.MAG", "PAT256.MAG", "PC98VN.MAG", "SJISUSR.MAG", "SMALL40.MAG",
                           "SMALL64.MAG", "pc98vn_e004.pi"}) {
    const auto file = test::ReadRealImage(name);
    for (size_t length :
         {size_t{0}, size_t{3}, size_t{20}, size_t{70}, size_t{150}, file.size() / 3,
          file.size() / 2, file.size() * 3 / 4, file.size() - 32, file.size() - 8}) {
      const std::string path =
          dir.WriteBytes("CUT", std::vector<uint8_t>(file.begin(), file.begin() + length));
      const Result r = RunViewer({path});
      EXPECT_EQ(r.status, 1) << name << " cut to " << length;
      EXPECT_TRUE(IsOneLine(r.err)) << name << " cut to " << length << ": " << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(ViewerUsageTest, HelpAndBadArguments) {
  const Result help = RunViewer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: PIXOVIEW.EXE [OPTION]... FILE...\n", 0), 0u) << help.out;
  for (const std::vector<std::string>& args : {std::vector<std::string>{},
                                               {"--bogus", "x"},
                                               {"--png", "o.png", "a", "b"},
                                               {"x", "--png"},
                                               {"--format", "sixel", "x"},
                                               {"--size", "40", "x"},
                                               {"--colors", "8", "x"},
                                               {"x", "--size"}}) {
    const Result r = RunViewer(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
}

Result RunOnTerminal(const std::string& file, const std::string& term) {
  return RunOnTerminal({file}, {"LC_ALL=C.UTF-8", "TERM=" + term});
}

size_t LineCount(const std::string& text) {
  size_t lines = 0;
  for (char ch : text) lines += ch == '\n';
  return lines;
}

TEST(ViewerTerminalTest, DrawsGraphicsOnATerminalAndReturns) {
  struct Case {
    const char* term;
    const char* marker;  // what the output must hold
  };
  const Case cases[] = {
      {"xterm-kitty", "\x1b_G"},       // kitty graphics
      {"mlterm", "\x1bP"},             // sixels
      {"xterm-256color", "\x1b[38;"},  // coloured symbols
  };
  for (const Case& c : cases) {
    const Result r = RunOnTerminal(test::RealImage("PAT16.MAG"), c.term);
    EXPECT_EQ(r.status, 0) << c.term;
    EXPECT_NE(r.out.find(c.marker), std::string::npos) << c.term << ": " << r.out.substr(0, 80);
    EXPECT_EQ(r.out.find("MAG 640x400"), std::string::npos) << "no summary on a terminal";
  }
}

TEST(ViewerTerminalTest, LeavesTheLastFourLinesFree) {
  const Result r = RunOnTerminal(test::RealImage("SMALL40.MAG"), "xterm-256color");
  ASSERT_EQ(r.status, 0);
  // Symbols: one line of text per cell row; the terminal has 24.
  const size_t lines = LineCount(r.out);
  EXPECT_GE(lines, 2u);
  EXPECT_LE(lines, 24u - 4u + 1u) << r.out;
}

// The drawing the options ask for, whatever the terminal database knows of
// the terminal (here a plain xterm).
TEST(ViewerTerminalTest, TheFormatOptionChoosesTheDrawing) {
  struct Case {
    const char* format;
    const char* begins;  // the escape that opens the picture
    const char* ends;    // and the one that closes it
  };
  const Case cases[] = {
      {"sixels", "\x1bP", "\x1b\\"},  // DCS ... q ... ST
      {"kitty", "\x1b_G", "\x1b\\"},  // APC G ... ST
      {"iterm", "\x1b]1337;File=", "\a"},
  };
  for (const Case& c : cases) {
    const Result r = RunOnTerminal({"--format", c.format, test::RealImage("SMALL40.MAG")},
                                   {"LC_ALL=C.UTF-8", "TERM=xterm"});
    EXPECT_EQ(r.status, 0) << c.format;
    const size_t begin = r.out.find(c.begins);
    ASSERT_NE(begin, std::string::npos) << c.format << ": " << r.out.substr(0, 80);
    EXPECT_NE(r.out.find(c.ends, begin), std::string::npos) << c.format;
    if (std::string(c.format) == "sixels") {
      EXPECT_NE(r.out.find('q', begin), std::string::npos) << "no sixel introducer";
    }
  }
  const Result symbols = RunOnTerminal({"--format", "symbols", test::RealImage("SMALL40.MAG")},
                                       {"LC_ALL=C.UTF-8", "TERM=xterm-kitty"});
  EXPECT_EQ(symbols.status, 0);
  EXPECT_EQ(symbols.out.find("\x1b_G"), std::string::npos) << "kitty graphics despite symbols";
  EXPECT_NE(symbols.out.find("\x1b[38;"), std::string::npos);
}

// A terminal the database does not know to have sixels says so when asked;
// one that does not answer gets symbols after a short wait.
TEST(ViewerTerminalTest, TheTerminalsAnswerToTheQueryChoosesSixels) {
  const std::vector<std::string> env = {"LC_ALL=C.UTF-8", "TERM=xterm-256color"};
  const Result sixels = RunOnTerminal({test::RealImage("SMALL40.MAG")}, env, "\x1b[?62;4;22c");
  EXPECT_EQ(sixels.status, 0);
  EXPECT_NE(sixels.out.find("\x1bP"), std::string::npos) << sixels.out.substr(0, 80);
  const Result plain = RunOnTerminal({test::RealImage("SMALL40.MAG")}, env, "\x1b[?62;22c");
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out.find("\x1bP"), std::string::npos);
  EXPECT_NE(plain.out.find("\x1b[38;"), std::string::npos);
  const Result silent = RunOnTerminal({test::RealImage("SMALL40.MAG")}, env);
  EXPECT_EQ(silent.status, 0);
  EXPECT_NE(silent.out.find("\x1b[38;"), std::string::npos);
}

TEST(ViewerTerminalTest, TheSizeOptionBoundsThePicture) {
  const Result r = RunOnTerminal({"--size", "40x10", test::RealImage("PAT16.MAG")},
                                 {"LC_ALL=C.UTF-8", "TERM=xterm-256color"});
  ASSERT_EQ(r.status, 0);
  EXPECT_GE(LineCount(r.out), 5u);  // 640x400 seen as 640x800: the rows are the bound
  EXPECT_LE(LineCount(r.out), 10u) << r.out;
}

TEST(ViewerTerminalTest, TheColoursOptionChoosesTheColourEscapes) {
  struct Case {
    const char* colors;
    const char* present;  // an escape the drawing holds, "" for none at all
    const char* absent;
  };
  const Case cases[] = {
      {"full", "\x1b[38;2;", "\x1b[38;5;"},
      {"256", "\x1b[38;5;", "\x1b[38;2;"},
      {"16", "\x1b[3", "\x1b[38;"},
      {"none", "", "\x1b[3"},
  };
  for (const Case& c : cases) {
    const Result r = RunOnTerminal({"--colors", c.colors, test::RealImage("PAT16.MAG")},
                                   {"LC_ALL=C.UTF-8", "TERM=xterm-256color"});
    EXPECT_EQ(r.status, 0) << c.colors;
    if (*c.present) {
      EXPECT_NE(r.out.find(c.present), std::string::npos) << c.colors;
    }
    EXPECT_EQ(r.out.find(c.absent), std::string::npos) << c.colors;
  }
}

// TERM=dumb and NO_COLOR ask for text: the summary, without one escape.
TEST(ViewerTerminalTest, PlainTextTerminalsGetTheSummary) {
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"LC_ALL=C.UTF-8", "TERM=dumb"},
        {"LC_ALL=C.UTF-8", "TERM=xterm-256color", "NO_COLOR=1"}}) {
    const Result r = RunOnTerminal({test::RealImage("PAT16.MAG")}, env);
    EXPECT_EQ(r.status, 0) << env[1];
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << env[1] << ": " << r.out;
    EXPECT_NE(r.out.find("MAG 640x400, 16 colours"), std::string::npos) << r.out;
  }
}

// Several files are shown one after another; one that is no picture is
// reported and the rest still shown.
TEST(ViewerTerminalTest, SeveralFilesAreShownInTurn) {
  TempDir dir;
  const std::string bad = dir.WriteBytes("BAD.MAG", {'x'});
  const Result r =
      RunViewer({test::RealImage("PAT16.MAG"), bad, test::RealImage("pc98vn_e004.pi")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "MAG 640x400, 16 colours, author \"TAMA\", comment \"pymag test: 16 colours 640x400 "
            "patterns\"\n"
            "PI 480x288, 16 colours, author \"\", comment \"\"\n");
  EXPECT_EQ(r.err, "PIXOVIEW.EXE: " + bad + ": not a MAG or PI image\n");
  const Result drawn = RunOnTerminal(
      {"--format", "kitty", test::RealImage("SMALL40.MAG"), test::RealImage("SMALL64.MAG")},
      {"LC_ALL=C.UTF-8", "TERM=xterm"});
  EXPECT_EQ(drawn.status, 0);
  const size_t first = drawn.out.find("\x1b_G");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(drawn.out.find("\x1b_G", drawn.out.find("\x1b\\", first)), std::string::npos)
      << "one picture only";
}

}  // namespace
}  // namespace pixoview
