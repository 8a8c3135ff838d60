#include "sheet_png.h"

#include <algorithm>
#include <cstring>

#include "platform/encoding.h"
#include "platform/terminal_text.h"
#include "png_writer.h"

namespace pixoview {

namespace {

constexpr Rgb kNameColour{232, 232, 232};
constexpr Rgb kAuthorColour{150, 190, 255};
constexpr Rgb kReasonColour{255, 150, 130};

bool IsUtf8(std::string_view text) {
  while (!text.empty()) {
    uint32_t code;
    const size_t len = pixo::Utf8CharLength(text, &code);
    if (len == 0) return false;
    text.remove_prefix(len);
  }
  return true;
}

void Fill(RgbBitmap* bitmap, int x, int y, int width, int height, Rgb colour) {
  for (int row = std::max(0, y); row < std::min(bitmap->height, y + height); ++row) {
    for (int col = std::max(0, x); col < std::min(bitmap->width, x + width); ++col) {
      uint8_t* p = bitmap->rgb.data() + (static_cast<size_t>(row) * bitmap->width + col) * 3;
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
}

// One row of tiles: the gap above its boxes, the boxes and their labels.
class Band {
 public:
  Band(int width, const BitmapFont& font) : font_(font) {
    bitmap_.width = width;
    bitmap_.height = PngSheetLayout::kCellHeight;
    bitmap_.rgb.resize(static_cast<size_t>(width) * bitmap_.height * 3);
  }

  void Clear() { Fill(&bitmap_, 0, 0, bitmap_.width, bitmap_.height, kSheetBackground); }

  void Draw(const Tile& tile, int x) {
    using L = PngSheetLayout;
    if (tile.shown) {
      const RgbBitmap& t = tile.thumbnail;
      const int tx = x + L::ThumbnailX(t.width), ty = L::kGap + L::ThumbnailY(t.height);
      for (int row = 0; row < t.height; ++row)
        std::memcpy(bitmap_.rgb.data() + (static_cast<size_t>(ty + row) * bitmap_.width + tx) * 3,
                    t.rgb.data() + static_cast<size_t>(row) * t.width * 3,
                    static_cast<size_t>(t.width) * 3);
    } else {
      Fill(&bitmap_, x, L::kGap, L::kBox.width, L::kBox.height, kEmptyTile);
    }
    // The host keeps its names in UTF-8 mostly; a name that is none is
    // taken for Shift-JIS, as names from DOS disks are.
    const std::string name = IsUtf8(tile.name) ? tile.name : pixo::SjisToUtf8Lenient(tile.name);
    const int line = L::kGap + L::kBox.height + L::kLabelGap;
    font_.Draw(name, x, line, L::kBox.width, kNameColour, &bitmap_);
    if (tile.shown) {
      font_.Draw(pixo::SjisToUtf8Lenient(tile.author), x, line + BitmapFont::kHeight, L::kBox.width,
                 kAuthorColour, &bitmap_);
    } else {
      font_.Draw(tile.reason, x, line + BitmapFont::kHeight, L::kBox.width, kReasonColour,
                 &bitmap_);
    }
  }

  const std::vector<uint8_t>& Pixels() const { return bitmap_.rgb; }

 private:
  const BitmapFont& font_;
  RgbBitmap bitmap_;
};

}  // namespace

bool WriteSheetPng(TileMaker& maker, int columns, const BitmapFont& font,
                   const std::function<void(const Tile&)>& report, FILE* file, std::string* error) {
  using L = PngSheetLayout;
  L layout;
  layout.columns = columns;
  layout.count = maker.Count();
  Band band(layout.Width(), font);
  size_t next = 0;
  // Bands of one row of tiles each, then the margin under the last.
  const BandSource bands = [&](int first, int count, uint8_t* pixels) {
    band.Clear();
    if (first / L::kCellHeight < layout.Rows()) {
      for (int c = 0; c < columns && next < layout.count; ++c, ++next) {
        const Tile tile = maker.Next();
        report(tile);
        band.Draw(tile, layout.BoxX(next));
      }
    }
    std::memcpy(pixels, band.Pixels().data(), static_cast<size_t>(count) * layout.Width() * 3);
  };
  if (layout.count == 0) {
    *error = "no pictures for a sheet";
    return false;
  }
  return WriteRgbPng(layout.Width(), layout.Height(), L::kCellHeight, bands, file, error);
}

}  // namespace pixoview
