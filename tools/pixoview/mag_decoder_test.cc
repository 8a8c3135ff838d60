#include <gtest/gtest.h>

#include <random>

#include "decode_image.h"
#include "real_images.h"
#include "support/pictures.h"

namespace pixoview {
namespace {

using test_support::Picture;

// Palette entries unlike each other in every channel.
Rgb Shade(int i) {
  return Rgb{static_cast<uint8_t>(i * 17 % 256), static_cast<uint8_t>(255 - i),
             static_cast<uint8_t>(i * 5 % 256)};
}

Picture MakePicture(int width, int height, int colors) {
  return test_support::MakePicture(width, height, colors, Shade);
}

void ExpectSamePixels(const Picture& pic, const Image& img) {
  ASSERT_EQ(img.width, pic.width);
  ASSERT_EQ(img.height, pic.height);
  EXPECT_EQ(img.colors, pic.colors);
  EXPECT_EQ(img.pixels, pic.pixels);
  for (int i = 0; i < pic.colors; ++i) EXPECT_EQ(img.palette[i], pic.palette[i]) << "entry " << i;
}

class RealMagTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RealMagTest, DecodesToTheExpectedIndicesAndPalette) {
  const std::string name = GetParam();
  const auto file = test::ReadRealImage(name + ".MAG");
  ASSERT_FALSE(file.empty());
  test_support::PngPicture expected;
  ASSERT_TRUE(test_support::ReadPng(test::RealImage("expected/" + name + ".png"), &expected));
  Image img;
  std::string error;
  ASSERT_TRUE(DecodeMag(file, &img, &error)) << error;
  ASSERT_EQ(img.width, expected.width);
  ASSERT_EQ(img.height, expected.height);
  EXPECT_EQ(img.pixels, expected.indices);
  ASSERT_EQ(static_cast<size_t>(img.colors), expected.palette.size());
  for (size_t i = 0; i < expected.palette.size(); ++i)
    EXPECT_EQ(img.palette[i], expected.palette[i]) << "entry " << i;
}

INSTANTIATE_TEST_SUITE_P(RealImages, RealMagTest,
                         ::testing::Values("PAT16", "PAT256", "PC98VN", "SJISUSR", "SMALL40",
                                           "SMALL64"));

TEST(MagDecoderTest, ReadsTheHeaderTextFields) {
  Image img;
  std::string error;
  ASSERT_TRUE(DecodeMag(test::ReadRealImage("SJISUSR.MAG"), &img, &error));
  EXPECT_EQ(img.machine, "PYTN");
  EXPECT_EQ(img.author, "\x82\xbd\x82\xdc");  // "tama" in hiragana
  EXPECT_EQ(img.comment, "author field patched to cp932 bytes after encoding");
  EXPECT_FALSE(img.lines_200);
  EXPECT_EQ(img.pixel_height, 1);
}

TEST(MagDecoderTest, DecodesAFlatColour) {
  Picture pic = MakePicture(64, 20, 16);
  std::fill(pic.pixels.begin(), pic.pixels.end(), 9);
  std::array<int, 16> codes;
  Image img;
  std::string error;
  ASSERT_TRUE(DecodeMag(test_support::EncodeMag(pic, {}, &codes), &img, &error)) << error;
  ExpectSamePixels(pic, img);
  EXPECT_EQ(codes[0], 1);  // one literal unit, the rest copied
}

// Random units, each either new or a repeat of the unit that a randomly
// chosen copy code points at: the encoder then needs every code of the scheme.
Picture EveryCopyDirection(int colors) {
  const int ppu = colors == 16 ? 4 : 2;
  Picture pic = MakePicture(ppu * 40, 48, colors);
  static constexpr int kLeft[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  static constexpr int kUp[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
  std::mt19937 random(7);
  for (int y = 0; y < pic.height; ++y) {
    for (int u = 0; u < 40; ++u) {
      const int k = static_cast<int>(random() % 16);
      for (int i = 0; i < ppu; ++i) {
        uint8_t& px = pic.pixels[y * pic.width + u * ppu + i];
        if (k != 0 && u >= kLeft[k] && y >= kUp[k])
          px = pic.pixels[(y - kUp[k]) * pic.width + (u - kLeft[k]) * ppu + i];
        else
          px = static_cast<uint8_t>(random() % colors);
      }
    }
  }
  return pic;
}

TEST(MagDecoderTest, DecodesEveryCopyDirectionIn16And256Colours) {
  for (int colors : {16, 256}) {
    SCOPED_TRACE(colors);
    const Picture pic = EveryCopyDirection(colors);
    std::array<int, 16> codes;
    Image img;
    std::string error;
    ASSERT_TRUE(DecodeMag(test_support::EncodeMag(pic, {}, &codes), &img, &error)) << error;
    for (int k = 0; k < 16; ++k) EXPECT_GT(codes[k], 0) << "code " << k;
    ExpectSamePixels(pic, img);
    EXPECT_EQ(img.colors, colors);
  }
}

TEST(MagDecoderTest, A200LinePictureKeepsItsLinesAndIsShownTwiceAsTall) {
  Picture pic = MakePicture(32, 10, 16);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) pic.pixels[y * pic.width + x] = (x / 4 + y) % 16;
  test_support::MagOptions options;
  options.lines_200 = true;
  Image img;
  std::string error;
  ASSERT_TRUE(DecodeMag(test_support::EncodeMag(pic, options), &img, &error)) << error;
  ExpectSamePixels(pic, img);
  EXPECT_TRUE(img.lines_200);
  EXPECT_EQ(img.pixel_width, 1);
  EXPECT_EQ(img.pixel_height, 2);
}

// The header's start and end are aligned to whole flag bytes: 8 pixels of
// 16 colours, 4 of 256.
TEST(MagDecoderTest, AlignsAnUnalignedStartAndEnd) {
  struct Case {
    int colors, start_x, width;
  };
  for (const Case c : {Case{16, 13, 48}, Case{16, 7, 16}, Case{256, 6, 20}, Case{256, 101, 8}}) {
    Picture pic = MakePicture(c.width, 5, c.colors);
    for (size_t i = 0; i < pic.pixels.size(); ++i) pic.pixels[i] = i * 7 % c.colors;
    test_support::MagOptions options;
    options.start_x = c.start_x;
    options.start_y = 300;
    Image img;
    std::string error;
    ASSERT_TRUE(DecodeMag(test_support::EncodeMag(pic, options), &img, &error)) << error;
    SCOPED_TRACE(c.start_x);
    ExpectSamePixels(pic, img);
  }
}

// A valid small file whose fields the error cases below break one by one.
std::vector<uint8_t> SmallMag() {
  Picture pic = MakePicture(16, 4, 16);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) pic.pixels[y * pic.width + x] = (x + y % 2 * 5) % 16;
  return test_support::EncodeMag(pic);  // lines 2 and 3 repeat lines 0 and 1 through flag B
}

size_t HeaderAt(const std::vector<uint8_t>& file) {
  return std::find(file.begin() + 8, file.end(), 0x1A) - file.begin() + 1;
}

void Put32(std::vector<uint8_t>* file, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*file)[at + i] = (v >> (8 * i)) & 0xFF;
}

TEST(MagDecoderTest, RejectsDamagedHeadersWithAReason) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"other signature", [](auto* f) { (*f)[5] = '1'; }, "not a MAG image"},
      {"no end of the text header",
       [](auto* f) { std::replace(f->begin(), f->end(), uint8_t{0x1A}, uint8_t{' '}); },
       "header has no end mark"},
      {"binary header cut", [](auto* f) { f->resize(HeaderAt(*f) + 20); }, "header cut short"},
      {"palette cut", [](auto* f) { f->resize(HeaderAt(*f) + 40); }, "palette cut short"},
      {"end before start", [](auto* f) { (*f)[HeaderAt(*f) + 4] = 0xFF; },
       "end position before start"},
      {"pixel size past the end", [](auto* f) { Put32(f, HeaderAt(*f) + 28, 0x7FFFFFF0); },
       "data areas reach past"},
      {"flag B offset past the end", [](auto* f) { Put32(f, HeaderAt(*f) + 16, 0xFFFFFFF0); },
       "data areas reach past"},
      {"flag B size too small", [](auto* f) { Put32(f, HeaderAt(*f) + 20, 0); }, "flag B runs out"},
      {"pixel size too small", [](auto* f) { Put32(f, HeaderAt(*f) + 28, 1); },
       "pixel data runs out"},
      {"flag A offset at the end",
       [](auto* f) { Put32(f, HeaderAt(*f) + 12, f->size() - HeaderAt(*f)); }, "flag A cut short"},
      {"picture too large",
       [](auto* f) {
         const size_t h = HeaderAt(*f);
         (*f)[h + 8] = (*f)[h + 9] = (*f)[h + 10] = (*f)[h + 11] = 0xFF;
       },
       "too large"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = SmallMag();
    c.damage(&file);
    Image img;
    std::string error;
    EXPECT_FALSE(DecodeMag(file, &img, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(MagDecoderTest, RejectsACopyFromAboveTheFirstLine) {
  // One line whose first flag says "one line up": flag A 1, flag B 0x40.
  Picture pic = MakePicture(8, 1, 16);
  std::vector<uint8_t> file = test_support::EncodeMag(pic);
  const size_t h = HeaderAt(file);
  const size_t flag_a = h + 32 + 48;
  file[flag_a] = 0x80;
  file[flag_a + 1] = 0x40;            // flag B
  Put32(&file, h + 16, 32 + 48 + 1);  // flag B offset
  Put32(&file, h + 20, 1);            // flag B size
  Put32(&file, h + 24, 32 + 48 + 2);  // pixel offset
  Put32(&file, h + 28, file.size() - h - 32 - 48 - 2);
  Image img;
  std::string error;
  EXPECT_FALSE(DecodeMag(file, &img, &error));
  EXPECT_NE(error.find("copy from outside the picture"), std::string::npos) << error;
}

}  // namespace
}  // namespace pixoview
