/// A sheet as one PNG: the tiles in rows of `columns`, each a box with the
/// thumbnail in its middle and two lines under it, the name and the author
/// (or, for a picture that could not be shown, an empty box and the
/// reason), drawn with a bitmap font. The sheet is made and written a row
/// of tiles at a time.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "bitmap_font.h"
#include "sheet_tiles.h"
#include "thumbnail.h"

namespace pixoview {

/// Tiles in a row when --columns does not say.
inline constexpr int kPngSheetColumns = 6;

/// Where everything of a PNG sheet lies.
struct PngSheetLayout {
  static constexpr Extent kBox{160, 120};
  static constexpr int kGap = 8;       // around and between the tiles
  static constexpr int kLabelGap = 4;  // between a box and its first line
  static constexpr int kCellHeight = kBox.height + kLabelGap + 2 * BitmapFont::kHeight + kGap;
  static constexpr int kCellWidth = kBox.width + kGap;

  int columns = kPngSheetColumns;
  size_t count = 0;

  int Rows() const { return static_cast<int>((count + columns - 1) / columns); }
  int Width() const { return kGap + columns * kCellWidth; }
  int Height() const { return kGap + Rows() * kCellHeight; }
  /// The top left corner of the box of tile i.
  int BoxX(size_t i) const { return kGap + static_cast<int>(i % columns) * kCellWidth; }
  int BoxY(size_t i) const { return kGap + static_cast<int>(i / columns) * kCellHeight; }
  /// Where a thumbnail of that size lies in its box.
  static int ThumbnailX(int width) { return (kBox.width - width) / 2; }
  static int ThumbnailY(int height) { return (kBox.height - height) / 2; }
};

inline constexpr Rgb kSheetBackground{32, 32, 32};
inline constexpr Rgb kEmptyTile{72, 72, 72};

/// Writes the sheet of every tile of maker (made with PngSheetLayout::kBox)
/// to file; report is called with each tile as it is drawn. False with
/// *error set when the file cannot be written.
bool WriteSheetPng(TileMaker& maker, int columns, const BitmapFont& font,
                   const std::function<void(const Tile&)>& report, FILE* file, std::string* error);

}  // namespace pixoview
