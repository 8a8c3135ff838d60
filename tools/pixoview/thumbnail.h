/// Thumbnails: a picture reduced (or enlarged) to fit a box in the shape it
/// had on the screen it was drawn for, every output pixel the exact average
/// of the source pixels it covers (a box filter), so no colour is dithered
/// away and the result is the same on every machine.
#pragma once

#include <cstdint>
#include <vector>

#include "image.h"

namespace pixoview {

/// Pixels as RGB bytes, row by row.
struct RgbBitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

/// The picture's shape on its screen, as width : height. The header gives
/// the shape of a pixel (a 200-line picture's are twice as tall); the
/// 640x400 screen of the PC-98 filled a 4:3 monitor, so each of its pixels
/// is 5 wide to 6 tall.
Extent ShownShape(const Image& image);

/// The largest extent of the shape that fits the box, at least 1x1.
Extent FitInBox(Extent shape, Extent box);

/// The picture scaled to size by the box filter. Each output pixel covers
/// width/size.width by height/size.height source pixels; their colours,
/// weighted by the covered area, are averaged and rounded to nearest.
RgbBitmap BoxScale(const Image& image, Extent size);

/// The thumbnail for a box: FitInBox of ShownShape, then BoxScale.
RgbBitmap MakeThumbnail(const Image& image, Extent box);

}  // namespace pixoview
