/// Pictures for the viewer's tests and the sample collection: tiny MAG and
/// PI encoders that make exact pictures for the decoders, and a PNG reader
/// for expected pictures (the real pictures of tests/data are in the
/// viewer's real_images.h).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "image.h"  // the viewer's Rgb and Image

namespace test_support {

using pixoview::Image;
using pixoview::Rgb;

/// A picture to encode: indices and palette.
struct Picture {
  int width = 0;
  int height = 0;
  int colors = 16;
  std::vector<uint8_t> pixels;
  std::array<Rgb, 256> palette{};
  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

/// A picture of `width` x `height` pixels of index 0 whose palette entry i
/// is shade(i) for each of its `colors` colours.
Picture MakePicture(int width, int height, int colors, Rgb (*shade)(int));

struct MagOptions {
  bool lines_200 = false;
  int start_x = 0;  // written as is; the encoder codes from the aligned start
  int start_y = 0;
  std::string user = "TESTER";
  std::string comment = "made by the test encoder";
};

/// Encodes a MAG file. The width must be a multiple of 8 (16 colours) or 4
/// (256). Each unit takes the first copy code (1..15) that reproduces it,
/// else a literal; *codes_used, when given, counts the codes 0..15 used.
std::vector<uint8_t> EncodeMag(const Picture& pic, const MagOptions& options = {},
                               std::array<int, 16>* codes_used = nullptr);

struct PiOptions {
  bool default_palette = false;  // mode bit 7: leave the palette out
  uint8_t aspect_n = 0;
  uint8_t aspect_m = 0;
  std::string comment = "made by the test encoder";
  std::string dummy;               // filler between 0x1A and the 0x00
  std::vector<uint8_t> extension;  // the extension area
};

/// Encodes a PI file (even width). Greedy: the longest copy run whose
/// position code differs from the previous one, else literal colours;
/// *positions_used, when given, counts the position codes and literals (5).
std::vector<uint8_t> EncodePi(const Picture& pic, const PiOptions& options = {},
                              std::array<int, 6>* positions_used = nullptr);

/// A PNG read back: indices and palette for a palette PNG, else empty
/// indices; rgb always holds width * height * 3 bytes.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgb> palette;
  std::vector<uint8_t> rgb;
};
bool ReadPng(const std::string& path, PngPicture* out);

/// The picture's colours as RGB bytes.
std::vector<uint8_t> ToRgb(const Image& image);

}  // namespace test_support
