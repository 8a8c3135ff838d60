// Thumbnails: the shape a picture had on its screen, and the box filter
// checked against a plain average over the covered area of every source
// pixel.

#include "thumbnail.h"

#include <gtest/gtest.h>

#include <random>

namespace pixoview {
namespace {

// The average of the colours under output pixel (ox, oy), each source
// pixel weighted by the area of it that the output pixel covers, in
// whole units: across, source pixel sx spans [sx * w, (sx + 1) * w) and
// output pixel ox spans [ox * W, (ox + 1) * W); down the same with h, H.
Rgb ExpectedPixel(const Image& image, Extent size, int ox, int oy) {
  const uint64_t W = image.width, H = image.height, w = size.width, h = size.height;
  uint64_t sum[3] = {0, 0, 0};
  for (uint64_t sy = 0; sy < H; ++sy) {
    const uint64_t top = std::max(sy * h, oy * H), bottom = std::min((sy + 1) * h, (oy + 1) * H);
    if (bottom <= top) continue;
    for (uint64_t sx = 0; sx < W; ++sx) {
      const uint64_t left = std::max(sx * w, ox * W), right = std::min((sx + 1) * w, (ox + 1) * W);
      if (right <= left) continue;
      const uint64_t area = (right - left) * (bottom - top);
      const Rgb c = image.palette[image.At(static_cast<int>(sx), static_cast<int>(sy))];
      sum[0] += area * c.r;
      sum[1] += area * c.g;
      sum[2] += area * c.b;
    }
  }
  // The overlaps of one output pixel add up to W across and H down.
  const uint64_t total = W * H;
  auto exact = [&](uint64_t v) { return static_cast<uint8_t>((v + total / 2) / total); };
  return Rgb{exact(sum[0]), exact(sum[1]), exact(sum[2])};
}

Image RandomPicture(int width, int height, int colors, unsigned seed) {
  std::mt19937 rng(seed);
  Image image;
  image.width = width;
  image.height = height;
  image.colors = colors;
  for (int i = 0; i < colors; ++i)
    image.palette[i] =
        Rgb{static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
  image.pixels.resize(static_cast<size_t>(width) * height);
  for (uint8_t& p : image.pixels) p = static_cast<uint8_t>(rng() % colors);
  return image;
}

TEST(ThumbnailTest, TheBoxFilterAveragesTheCoveredArea) {
  struct Case {
    Extent from, to;
  };
  const Case cases[] = {
      {{64, 40}, {16, 10}},   // whole blocks of 4x4
      {{64, 40}, {21, 13}},   // blocks that split source pixels
      {{32, 16}, {160, 96}},  // enlarged five times
      {{30, 17}, {47, 29}},   // enlarged by no whole factor
      {{7, 5}, {1, 1}},       // everything in one pixel
      {{1, 1}, {3, 2}},
  };
  unsigned seed = 1;
  for (const Case& c : cases) {
    const Image image = RandomPicture(c.from.width, c.from.height, 16, seed++);
    const RgbBitmap out = BoxScale(image, c.to);
    ASSERT_EQ(out.width, c.to.width);
    ASSERT_EQ(out.height, c.to.height);
    for (int y = 0; y < c.to.height; ++y) {
      for (int x = 0; x < c.to.width; ++x) {
        const Rgb want = ExpectedPixel(image, c.to, x, y);
        const uint8_t* got = out.rgb.data() + (static_cast<size_t>(y) * out.width + x) * 3;
        ASSERT_EQ((Rgb{got[0], got[1], got[2]}), want)
            << c.from.width << "x" << c.from.height << " to " << c.to.width << "x" << c.to.height
            << " at " << x << "," << y;
      }
    }
  }
}

// Green 1 in 25 of 49 pixels: 25/49 rounds to 1, and the rounded sum is
// 49/49, a whole number that a division done as a multiplication may
// reach from below (0.99999...).
TEST(ThumbnailTest, AnAverageOnAWholeNumberIsRoundedExactly) {
  for (int width : {49, 98, 3 * 49}) {
    Image image;
    image.width = width;
    image.height = 1;
    image.palette[1] = Rgb{255, 1, 0};
    image.pixels.assign(width, 0);
    const int n = (width + 1) / 2;
    std::fill(image.pixels.begin(), image.pixels.begin() + n, 1);
    const RgbBitmap out = BoxScale(image, Extent{1, 1});
    EXPECT_EQ((Rgb{out.rgb[0], out.rgb[1], out.rgb[2]}), ExpectedPixel(image, Extent{1, 1}, 0, 0))
        << width;
  }
}

TEST(ThumbnailTest, AOneColouredPictureKeepsItsColourExactly) {
  Image image = RandomPicture(13, 11, 16, 7);
  std::fill(image.pixels.begin(), image.pixels.end(), 5);
  const RgbBitmap out = BoxScale(image, Extent{5, 3});
  for (size_t i = 0; i < out.rgb.size(); i += 3)
    EXPECT_EQ((Rgb{out.rgb[i], out.rgb[i + 1], out.rgb[i + 2]}), image.palette[5]);
}

TEST(ThumbnailTest, ThePictureKeepsTheShapeItHadOnItsScreen) {
  struct Case {
    int width, height, pixel_width, pixel_height;
    Extent fitted;  // in a box of 160x120
  };
  const Case cases[] = {
      {640, 400, 1, 1, {160, 120}},  // the PC-98 screen on a 4:3 monitor
      {640, 200, 1, 2, {160, 120}},  // 200 lines, each shown twice
      {480, 288, 1, 1, {160, 115}}, {32, 16, 1, 1, {160, 96}},
      {64, 32, 1, 2, {100, 120}},   // taller than the box: the height bounds it
      {400, 400, 2, 1, {160, 96}},  // PI pixels twice as wide
  };
  for (const Case& c : cases) {
    Image image;
    image.width = c.width;
    image.height = c.height;
    image.pixel_width = c.pixel_width;
    image.pixel_height = c.pixel_height;
    EXPECT_EQ(FitInBox(ShownShape(image), Extent{160, 120}), c.fitted)
        << c.width << "x" << c.height;
  }
  EXPECT_EQ(FitInBox(Extent{10000, 1}, Extent{160, 120}), (Extent{160, 1}));
}

}  // namespace
}  // namespace pixoview
