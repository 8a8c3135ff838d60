// Sheets end to end: the PNG against the decoders' pictures scaled by the
// box filter, the terminal in each drawing form, the summary lines, pages,
// and the tiles of what cannot be shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "decode_image.h"
#include "real_images.h"
#include "sheet_png.h"
#include "support/image_files.h"
#include "support/pictures.h"
#include "support/temp_dir.h"
#include "thumbnail.h"
#include "viewer_test_runs.h"

namespace pixoview {
namespace {

using test::Result;
using test::RunOnTerminal;
using test::RunViewer;
using test_support::TempDir;

// Overlapping matches count too, since the search goes on one byte after each hit: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A file that cannot be opened gives an empty vector, which then shows up as a failed decode in
// the test.
std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// x and y must lie inside the picture, as nothing is checked here. Pixels are three bytes each,
// row after row.
Rgb PixelAt(const test_support::PngPicture& png, int x, int y) {
  const uint8_t* p = png.rgb.data() + (static_cast<size_t>(y) * png.width + x) * 3;
  return Rgb{p[0], p[1], p[2]};
}

// A 200-line MAG picture of 64x32 pixels: shown 64 wide and 64 tall.
std::vector<uint8_t> TwoHundredLinePicture() {
  // With 16 colours, i ends at 15, so the components run up to 240 and down to 15 and stay within
  // a byte.
  test_support::Picture pic = test_support::MakePicture(64, 32, 16, [](int i) {
    return Rgb{static_cast<uint8_t>(i * 16), static_cast<uint8_t>(255 - i * 16), 77};
  });
  // Bars four pixels wide move on by one colour in each row: x = 8, y = 3 has colour 2 + 3 = 5.
  // Neighbouring rows thus differ, and a lost or swapped row changes the picture.
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) pic.pixels[y * 64 + x] = static_cast<uint8_t>((x / 4 + y) % 16);
  test_support::MagOptions options;
  options.lines_200 = true;
  return test_support::EncodeMag(pic, options);
}

// Compares every pixel of each tile's box with a picture decoded and scaled here, then looks for
// text below the box. Two inputs fail on purpose, to show that a failure leaves an empty tile and
// does not stop the sheet.
TEST(SheetPngTest, TilesAreTheDecodedPicturesScaledByTheBoxFilter) {
  TempDir dir;
  auto cut = test::ReadRealImage("PAT16.MAG");
  cut.resize(cut.size() / 2);
  const std::string far = test_support::FarImage("Tama", "moon");
  struct Case {
    std::string path;
    Extent thumbnail;  // {0, 0}: an empty tile
    bool second_line;  // an author or a reason under the name
  };
  const Case cases[] = {
      {test::RealImage("PAT16.MAG"), {160, 120}, true},    // 640x400 shown at 4:3
      {test::RealImage("PAT256.MAG"), {160, 120}, true},   // 320x200, enlarged
      {test::RealImage("SJISUSR.MAG"), {160, 115}, true},  // 480x288
      {dir.WriteBytes("HALF.MAG", cut), {0, 0}, true},
      {test::RealImage("pc98vn_e004.pi"), {160, 115}, false},  // no author
      {dir.WriteBytes("LINES200.MAG", TwoHundredLinePicture()), {100, 120}, true},
      {dir.Write("MOON.FAR", far), {0, 0}, true},
  };
  std::vector<std::string> args = {"--sheet", "--columns", "3", "--png", dir.Path("sheet.png")};
  for (const Case& c : cases) args.push_back(c.path);
  const Result r = RunViewer(args);
  EXPECT_EQ(r.status, 1);  // two pictures were not shown
  EXPECT_EQ(r.out, "");
  // The whole text is compared, so the failures must come in argument order, one line each, and
  // the pictures that were shown must add nothing.
  EXPECT_EQ(r.err, "PIXOVIEW.EXE: " + dir.Path("HALF.MAG") +
                       ": truncated MAG image: data areas reach past the end of the file\n"
                       "PIXOVIEW.EXE: " +
                       dir.Path("MOON.FAR") + ": " + kFarImage + "\n");

  test_support::PngPicture png;
  ASSERT_TRUE(test_support::ReadPng(dir.Path("sheet.png"), &png));
  // Seven tiles in three columns make three rows, the last with a single tile.
  PngSheetLayout layout;
  layout.columns = 3;
  layout.count = std::size(cases);
  ASSERT_EQ(png.width, layout.Width());
  ASSERT_EQ(png.height, layout.Height());
  EXPECT_TRUE(png.indices.empty()) << "a palette PNG may lose colours";
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const int bx = layout.BoxX(i), by = layout.BoxY(i);
    RgbBitmap want;
    if (c.thumbnail.width > 0) {
      Image image;
      std::string error;
      ASSERT_TRUE(DecodeImage(FileBytes(c.path), &image, &error)) << error;
      // Scaled to the size the case names; a thumbnail of another size in the sheet shows up as
      // wrong pixels.
      want = BoxScale(image, c.thumbnail);
    }
    const int tx = PngSheetLayout::ThumbnailX(want.width),
              ty = PngSheetLayout::ThumbnailY(want.height);
    // Mismatches are counted so that a bad tile gives one message, not one for each pixel.
    size_t wrong = 0;
    for (int y = 0; y < PngSheetLayout::kBox.height; ++y) {
      for (int x = 0; x < PngSheetLayout::kBox.width; ++x) {
        // Around a thumbnail smaller than the box the sheet's background must show; a picture that
        // failed has the empty tile's colour instead.
        Rgb expected = c.thumbnail.width > 0 ? kSheetBackground : kEmptyTile;
        if (x >= tx && x < tx + want.width && y >= ty && y < ty + want.height) {
          const uint8_t* p =
              want.rgb.data() + (static_cast<size_t>(y - ty) * want.width + (x - tx)) * 3;
          expected = Rgb{p[0], p[1], p[2]};
        }
        wrong += !(PixelAt(png, bx + x, by + y) == expected);
      }
    }
    EXPECT_EQ(wrong, 0u) << c.path;
    // Two lines of text under every box: name, then author or reason.
    for (int line = 0; line < (c.second_line ? 2 : 1); ++line) {
      // A text line is 16 pixels high. Only the presence of some pixel unlike the background is
      // tested, not the shape of the letters.
      const int top = by + PngSheetLayout::kBox.height + PngSheetLayout::kLabelGap + line * 16;
      bool drawn = false;
      for (int y = top; y < top + 16 && !drawn; ++y)
        for (int x = bx; x < bx + PngSheetLayout::kBox.width && !drawn; ++x)
          drawn = !(PixelAt(png, x, y) == kSheetBackground);
      EXPECT_TRUE(drawn) << c.path << " line " << line;
    }
  }
}

// A directory of sample pictures for the terminal's sheets: three MAG
// files, a PI file and a FAR file.
std::string SampleDirectory(const TempDir& dir) {
  // The names are in sorted order, which is the order the tests expect. HARU.MAG's author is not
  // in UTF-8, so the tests also cover its conversion for the terminal, and README.TXT has to be
  // left out.
  dir.Write("pics/CAT.MAG", test_support::MagImage("Tama", "a cat", 1));
  dir.Write("pics/HARU.MAG", test_support::MagImage("\x82\xb3\x82\xad\x82\xe7", "spring", 2));
  dir.Write("pics/KURO.PI", test_support::PiImage("Kuro", true, "night", 3));
  dir.Write("pics/MOON.FAR", test_support::FarImage("Tama", "moon"));
  dir.Write("pics/README.TXT", "not a picture");
  return dir.Path("pics");
}

TEST(SheetTerminalTest, EveryDrawingFormShowsOneRowWithItsLabels) {
  TempDir dir;
  const std::string pics = SampleDirectory(dir);
  struct Case {
    const char* format;
    const char* begins;  // the escape that opens a picture
    const char* ends;
    const char* once;  // what each picture has once ("" for symbols)
  };
  const Case cases[] = {
      {"symbols", "\x1b[38;", "\x1b[0m", ""},
      {"sixels", "\x1bP", "\x1b\\", "\x1bP"},
      {"kitty", "\x1b_G", "\x1b\\", "\x1b_Ga=T"},  // then chunks of its data
      {"iterm", "\x1b]1337;File=", "\a", "\x1b]1337;File="},
  };
  for (const Case& c : cases) {
    const Result r =
        RunOnTerminal({"--sheet", "--format", c.format, pics}, {"LC_ALL=C.UTF-8", "TERM=xterm"});
    EXPECT_EQ(r.status, 1) << c.format;  // the FAR file
    // The closing escape is searched from the opening one on, so that an earlier sequence cannot
    // stand in for it.
    const size_t begin = r.out.find(c.begins);
    ASSERT_NE(begin, std::string::npos) << c.format << ": " << r.out.substr(0, 80);
    EXPECT_NE(r.out.find(c.ends, begin), std::string::npos) << c.format;
    // The symbols form has no such mark and is skipped. For kitty the longer a=T form is counted,
    // because later chunks of the same picture also begin with the shorter escape.
    if (*c.once) {
      EXPECT_EQ(Count(r.out, c.once), 1u) << c.format << ": four tiles are one row";
    }
    // The labels under the row, in the terminal's columns.
    EXPECT_NE(r.out.find("CAT.MAG             HARU.MAG            KURO.PI             MOON.FAR"),
              std::string::npos)
        << c.format << ": " << r.out;
    // Each label fills 20 columns. HARU.MAG's author is nine bytes but six columns wide, so 14
    // blanks follow it; padding by bytes would shift the labels after it.
    EXPECT_NE(r.out.find("Tama                \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89"
                         "              Kuro                FAR: no decoder"),
              std::string::npos)
        << c.format;
    EXPECT_NE(r.out.find("PIXOVIEW.EXE: " + pics + "/MOON.FAR: " + kFarImage), std::string::npos);
    EXPECT_EQ(r.out.find("README"), std::string::npos);
  }
}

TEST(SheetTerminalTest, PlainTextGetsASummaryLineForEachPicture) {
  TempDir dir;
  const std::string pics = SampleDirectory(dir);
  // The line end inside KURO.PI's comment is expected as the visible text \x0d\x0a, which keeps
  // each picture on one line.
  const std::string lines =
      "CAT.MAG: MAG 32x16, 16 colours, author \"Tama\", comment \"a cat\"\n"
      "HARU.MAG: MAG 32x16, 16 colours, author \"\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89\", comment "
      "\"spring\"\n"
      "KURO.PI: PI 32x16, 16 colours, author \"Kuro\", comment \"PiUser:Kuro\\x0d\\x0anight\"\n";
  const Result piped = RunViewer({"--sheet", pics});
  EXPECT_EQ(piped.status, 1);
  EXPECT_EQ(piped.out, lines);
  EXPECT_EQ(piped.err, "PIXOVIEW.EXE: " + pics + "/MOON.FAR: " + kFarImage + "\n");
  for (const char* env : {"TERM=dumb", "NO_COLOR=1"}) {
    const Result r = RunOnTerminal({"--sheet", pics}, {"LC_ALL=C.UTF-8", "TERM=xterm", env});
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << env;
    std::string crlf = lines;  // the terminal turns each line end into CR LF
    // The search goes on at + 2, past the CR LF just put in; from at + 1 it would find the same LF
    // again and never end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2))
      crlf.replace(at, 1, "\r\n");
    // Searched for, not compared whole, because the terminal's output also carries the message
    // about MOON.FAR.
    EXPECT_NE(r.out.find(crlf), std::string::npos) << env << ": " << r.out;
  }
}

TEST(SheetTerminalTest, ATallSheetComesAPageAtATime) {
  TempDir dir;
  for (int i = 1; i <= 8; ++i)
    dir.Write("pics/P" + std::to_string(i) + ".MAG", test_support::MagImage("Tama", "", i));
  // 40 columns of two tiles; a tile is 7 rows and two lines, a page 12 lines.
  const std::vector<std::string> args = {"--sheet", "--format",  "symbols", "--size",
                                         "40x12",   "--columns", "2",       dir.Path("pics")};
  const std::vector<std::string> env = {"LC_ALL=C.UTF-8", "TERM=xterm-256color"};
  // Eight pictures make four rows of nine lines, so a 12-line page holds one row. The blank brings
  // P3 and P4 after the first prompt, and q at the second ends the sheet before P5.
  const Result paged = RunOnTerminal(args, env, "", {" ", "q"});
  EXPECT_EQ(paged.status, 0);
  EXPECT_EQ(Count(paged.out, "-- more: any key, q to end --"), 2u) << paged.out;
  EXPECT_NE(paged.out.find("P3.MAG"), std::string::npos);
  EXPECT_EQ(paged.out.find("P5.MAG"), std::string::npos) << "shown after q";

  std::vector<std::string> all = args;
  // Goes in directly after --sheet, so that no option is parted from its value.
  all.insert(all.begin() + 1, "--all");
  const Result whole = RunOnTerminal(all, env);
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out.find("-- more"), std::string::npos);
  EXPECT_NE(whole.out.find("P7.MAG              P8.MAG"), std::string::npos) << whole.out;
}

// Bad values, and sheet options given without --sheet, are usage errors with status 2. A correct
// command that finds nothing to show ends with status 1.
TEST(SheetUsageTest, BadValuesAndEmptySheets) {
  TempDir dir;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--sheet", "--columns", "0", "x"},
        {"--sheet", "--columns", "two", "x"},
        {"--columns", "2", "x"},
        {"--all", "x"},
        {"--folder", "x"}}) {
    const Result r = RunViewer(args);
    EXPECT_EQ(r.status, 2) << args[0] << " " << args[1];
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("(try --help)"), std::string::npos);
  }
  const Result empty = RunViewer({"--sheet", dir.MakeDir("empty")});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "PIXOVIEW.EXE: no MAG, PI or FAR files to show\n");
}

}  // namespace
}  // namespace pixoview
