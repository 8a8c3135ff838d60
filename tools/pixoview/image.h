/// A decoded MAG or PI picture: palette indices, the palette, the shape a
/// pixel has on the machine it was drawn for, and the text fields of the
/// header, kept as the raw Shift-JIS bytes of the file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pixoview {

struct Rgb {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  bool operator==(const Rgb&) const = default;
};

enum class ImageFormat { kMag, kPi };

/// The largest picture the decoders accept (width x height). PC-98 screens
/// are 640x400; this leaves room for the bigger screens of other machines
/// and keeps a forged header from asking for gigabytes.
inline constexpr uint64_t kMaxPixels = 4096u * 4096u;

struct Image {
  ImageFormat format = ImageFormat::kMag;
  int width = 0;
  int height = 0;
  int colors = 16;  // 16 or 256
  std::array<Rgb, 256> palette{};
  std::vector<uint8_t> pixels;  // width * height palette indices, row by row
  // The shape of one pixel on screen, width : height. A 200-line MAG picture
  // was shown on a 400-line screen with every line doubled (1 : 2).
  int pixel_width = 1;
  int pixel_height = 1;
  bool lines_200 = false;  // MAG 200-line mode
  std::string machine;     // raw bytes
  std::string author;      // raw Shift-JIS bytes, blanks trimmed
  std::string comment;     // raw Shift-JIS bytes, blanks trimmed

  uint8_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

/// Drops leading and trailing blanks (spaces and NUL bytes) of a header field.
std::string TrimField(std::string_view field);

}  // namespace pixoview
