#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "decode_image.h"
#include "real_images.h"
#include "support/pictures.h"

namespace pixoview {
namespace {

using test_support::Picture;

// Palette entries unlike each other in every channel.
Rgb Shade(int i) {
  return Rgb{static_cast<uint8_t>(255 - i), static_cast<uint8_t>(i * 3 % 256),
             static_cast<uint8_t>(i * 11 % 256)};
}

Picture MakePicture(int width, int height, int colors) {
  return test_support::MakePicture(width, height, colors, Shade);
}

// Noise, runs, repeats of the lines above and diagonal shifts, so that the
// encoder needs every position code and literal colours of every rank.
Picture Mixed(int width, int height, int colors, unsigned seed) {
  Picture pic = MakePicture(width, height, colors);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    const int kind = static_cast<int>(random() % 5);
    for (int x = 0; x < width; ++x) {
      uint8_t& px = pic.pixels[y * width + x];
      const auto fresh = static_cast<uint8_t>(random() % colors);
      if (y < 2 || kind == 0) {
        px = fresh;
      } else if (kind == 1) {
        px = pic.pixels[(y - 1) * width + (x + 1) % width];
      } else if (kind == 2) {
        px = pic.pixels[(y - 1) * width + (x + width - 1) % width];
      } else if (kind == 3) {
        px = pic.pixels[(y - 2) * width + x];
      } else {
        px = static_cast<uint8_t>((x / 6) % colors);
      }
      if (random() % 23 == 0) px = fresh;
    }
  }
  return pic;
}

void ExpectSamePixels(const Picture& pic, const Image& img) {
  ASSERT_EQ(img.width, pic.width);
  ASSERT_EQ(img.height, pic.height);
  EXPECT_EQ(img.colors, pic.colors);
  EXPECT_EQ(img.pixels, pic.pixels);
}

TEST(PiDecoderTest, DecodesTheRealImageToItsRendering) {
  const auto file = test::ReadRealImage("pc98vn_e004.pi");
  test_support::PngPicture expected;
  ASSERT_TRUE(test_support::ReadPng(test::RealImage("pc98vn_e004.pi.png"), &expected));
  Image img;
  std::string error;
  ASSERT_TRUE(DecodePi(file, &img, &error)) << error;
  EXPECT_EQ(img.width, 480);
  EXPECT_EQ(img.height, 288);
  EXPECT_EQ(img.colors, 16);
  EXPECT_EQ(img.machine, "WIN*");
  EXPECT_EQ(img.comment, "");
  EXPECT_EQ(test_support::ToRgb(img), expected.rgb);
}

TEST(PiDecoderTest, DecodesAFlatColour) {
  Picture pic = MakePicture(64, 40, 16);
  std::fill(pic.pixels.begin(), pic.pixels.end(), 5);
  Image img;
  std::string error;
  const auto file = test_support::EncodePi(pic);
  ASSERT_TRUE(DecodePi(file, &img, &error)) << error;
  ExpectSamePixels(pic, img);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(img.palette[i], pic.palette[i]);
}

TEST(PiDecoderTest, DecodesEveryPositionCodeAndLiteralsIn16And256Colours) {
  struct Case {
    int width, height, colors;
  };
  for (const Case c : {Case{96, 60, 16}, Case{80, 50, 256}, Case{2, 9, 16}, Case{37, 21, 256}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.colors);
    const Picture pic = Mixed(c.width, c.height, c.colors, c.width);
    std::array<int, 6> used;
    const auto file = test_support::EncodePi(pic, {}, &used);
    if (c.width > 2) {
      for (int k = 0; k < 6; ++k) EXPECT_GT(used[k], 0) << "position " << k;
    }
    Image img;
    std::string error;
    ASSERT_TRUE(DecodePi(file, &img, &error)) << error;
    ExpectSamePixels(pic, img);
  }
}

TEST(PiDecoderTest, UsesTheDefaultPaletteWhenTheFileLeavesItOut) {
  Picture pic = Mixed(32, 8, 16, 3);
  test_support::PiOptions options;
  options.default_palette = true;
  Image img;
  std::string error;
  ASSERT_TRUE(DecodePi(test_support::EncodePi(pic, options), &img, &error)) << error;
  ExpectSamePixels(pic, img);
  EXPECT_EQ(img.palette[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(img.palette[1], (Rgb{0, 0, 0x77}));         // blue
  EXPECT_EQ(img.palette[10], (Rgb{0xFF, 0, 0}));        // bright red
  EXPECT_EQ(img.palette[15], (Rgb{0xFF, 0xFF, 0xFF}));  // white
}

TEST(PiDecoderTest, ReadsCommentFillerExtensionAndAspect) {
  Picture pic = Mixed(16, 4, 16, 5);
  test_support::PiOptions options;
  options.comment = "  PiUser:TAMA\r\nneko  ";
  options.dummy = "filler \x1a bytes";
  options.extension = {1, 2, 3, 0, 0x1A, 'x'};
  options.aspect_n = 1;
  options.aspect_m = 2;
  Image img;
  std::string error;
  ASSERT_TRUE(DecodePi(test_support::EncodePi(pic, options), &img, &error)) << error;
  ExpectSamePixels(pic, img);
  EXPECT_EQ(img.comment, "PiUser:TAMA\r\nneko");
  EXPECT_EQ(img.author, "TAMA");
  EXPECT_EQ(img.pixel_width, 1);
  EXPECT_EQ(img.pixel_height, 2);
}

TEST(PiDecoderTest, TakesEqualOrZeroAspectAsSquarePixels) {
  for (auto [n, m] : {std::pair{0, 0}, std::pair{0, 3}, std::pair{2, 2}}) {
    test_support::PiOptions options;
    options.aspect_n = static_cast<uint8_t>(n);
    options.aspect_m = static_cast<uint8_t>(m);
    Image img;
    std::string error;
    ASSERT_TRUE(DecodePi(test_support::EncodePi(Mixed(8, 2, 16, 1), options), &img, &error));
    EXPECT_EQ(img.pixel_width, 1);
    EXPECT_EQ(img.pixel_height, 1);
  }
}

// Offset of the width field in a file the test encoder wrote with the
// default options (comment, 0x1A, 0x00, 10 bytes, no extension).
size_t SizeFieldAt(const std::vector<uint8_t>& file) {
  return std::find(file.begin(), file.end(), 0x1A) - file.begin() + 2 + 10;
}

TEST(PiDecoderTest, RejectsDamagedHeadersWithAReason) {
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>*)> damage;
    const char* reason;
  };
  const Case cases[] = {
      {"other signature", [](auto* f) { (*f)[1] = 'I'; }, "not a PI image"},
      {"no end of the comment", [](auto* f) { f->resize(10); }, "comment has no end mark"},
      {"no end of the filler",
       [](auto* f) { f->resize(std::find(f->begin(), f->end(), 0x1A) - f->begin() + 1); },
       "header cut short"},
      {"plane count 3", [](auto* f) { (*f)[SizeFieldAt(*f) - 7] = 3; },
       "neither 16 nor 256 colours"},
      {"extension longer than the file", [](auto* f) { (*f)[SizeFieldAt(*f) - 2] = 0x7F; },
       "header cut short"},
      {"width 0", [](auto* f) { (*f)[SizeFieldAt(*f)] = (*f)[SizeFieldAt(*f) + 1] = 0; },
       "bad picture size"},
      {"too large",
       [](auto* f) {
         for (int i = 0; i < 4; ++i) (*f)[SizeFieldAt(*f) + i] = 0xFF;
       },
       "too large"},
      {"palette cut", [](auto* f) { f->resize(SizeFieldAt(*f) + 4 + 20); }, "palette cut short"},
      {"data cut", [](auto* f) { f->resize(f->size() - 20); }, "picture data cut short"},
      {"data gone", [](auto* f) { f->resize(SizeFieldAt(*f) + 4 + 48); }, "picture data cut short"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> file = test_support::EncodePi(Mixed(64, 32, 16, 9));
    c.damage(&file);
    Image img;
    std::string error;
    EXPECT_FALSE(DecodePi(file, &img, &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

TEST(PiDecoderTest, AHugeFlatPictureNeedsFewBytesButStaysWithinTheLimit) {
  // 4096 x 4096 of one colour codes in a few bytes; one line more is refused.
  Picture pic = MakePicture(4096, 4096, 16);
  const auto file = test_support::EncodePi(pic);
  EXPECT_LT(file.size(), 200u);
  Image img;
  std::string error;
  ASSERT_TRUE(DecodePi(file, &img, &error)) << error;
  EXPECT_EQ(img.height, 4096);
  auto taller = file;
  taller[SizeFieldAt(taller) + 3] = 1;  // height 4097
  EXPECT_FALSE(DecodePi(taller, &img, &error));
  EXPECT_NE(error.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace pixoview
