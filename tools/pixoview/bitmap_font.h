/// A bitmap font in the .hex form of GNU Unifont: one line per character,
/// "XXXX:" and the rows of its 16-pixel-tall glyph in hexadecimal, 8 or 16
/// pixels wide. It draws the names and authors under a sheet's tiles.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "thumbnail.h"

namespace pixoview {

class BitmapFont {
 public:
  static constexpr int kHeight = 16;

  /// Reads a .hex font; false with *error set when it cannot be read or
  /// holds no glyph.
  bool Load(const std::string& path, std::string* error);
  /// The same from the text of one.
  bool Parse(std::string_view text);

  /// The width of the glyph of code (8 or 16), or of the replacement glyph
  /// when the font has none for it.
  int Width(uint32_t code) const;

  /// Draws UTF-8 text with its top left corner at (x, y), clipped to
  /// max_width pixels; a text that does not fit ends with "~" at the last
  /// place that holds it. Bytes that are no UTF-8 are drawn as the
  /// replacement glyph. Returns the width drawn.
  int Draw(std::string_view utf8, int x, int y, int max_width, Rgb colour, RgbBitmap* target) const;

 private:
  struct Glyph {
    uint32_t code;
    uint8_t width;
    uint32_t bits;  // offset in bits_ of kHeight rows of width / 8 bytes
  };
  const Glyph* Find(uint32_t code) const;
  int DrawGlyph(uint32_t code, int x, int y, Rgb colour, RgbBitmap* target) const;

  std::vector<Glyph> glyphs_;  // by code
  std::vector<uint8_t> bits_;
};

}  // namespace pixoview
