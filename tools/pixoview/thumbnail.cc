#include "thumbnail.h"

#include <algorithm>

namespace pixoview {

namespace {

// The source pixels that one output pixel of an axis covers, with the
// length of each overlap. With the axis counted in units of 1/(src * dst),
// source pixel s spans [s * dst, (s + 1) * dst) and output pixel o spans
// [o * src, (o + 1) * src): every overlap is a whole number, and the
// weights of one output pixel add up to src.
struct Span {
  int first = 0;
  std::vector<uint32_t> weights;
};

std::vector<Span> AxisSpans(int src, int dst) {
  std::vector<Span> spans(dst);
  const uint64_t s = static_cast<uint64_t>(src), d = static_cast<uint64_t>(dst);
  for (int o = 0; o < dst; ++o) {
    const uint64_t begin = o * s, end = (o + 1) * s;
    const int first = static_cast<int>(begin / d);
    const int last = static_cast<int>((end - 1) / d);
    Span& span = spans[o];
    span.first = first;
    for (int p = first; p <= last; ++p) {
      const uint64_t from = std::max<uint64_t>(begin, p * d);
      const uint64_t to = std::min<uint64_t>(end, (p + 1) * d);
      span.weights.push_back(static_cast<uint32_t>(to - from));
    }
  }
  return spans;
}

}  // namespace

Extent ShownShape(const Image& image) {
  return Extent{image.width * image.pixel_width * 5, image.height * image.pixel_height * 6};
}

Extent FitInBox(Extent shape, Extent box) {
  if (shape.width <= 0 || shape.height <= 0) return Extent{1, 1};
  const uint64_t sw = static_cast<uint64_t>(shape.width), sh = static_cast<uint64_t>(shape.height);
  Extent fit{box.width, static_cast<int>((box.width * sh + sw / 2) / sw)};
  if (fit.height > box.height)
    fit = Extent{static_cast<int>((box.height * sw + sh / 2) / sh), box.height};
  return Extent{std::max(1, fit.width), std::max(1, fit.height)};
}

RgbBitmap BoxScale(const Image& image, Extent size) {
  RgbBitmap out;
  out.width = size.width;
  out.height = size.height;
  out.rgb.assign(static_cast<size_t>(size.width) * size.height * 3, 0);
  if (image.width <= 0 || image.height <= 0) return out;
  const std::vector<Span> xs = AxisSpans(image.width, size.width);
  const std::vector<Span> ys = AxisSpans(image.height, size.height);
  // Weights of one output pixel add up to width * height; at most
  // 4096 * 4096 * 255 over three channels fits 64 bits with room.
  const uint64_t total = static_cast<uint64_t>(image.width) * image.height;
  std::vector<uint64_t> row(static_cast<size_t>(size.width) * 3);
  for (int oy = 0; oy < size.height; ++oy) {
    std::fill(row.begin(), row.end(), 0);
    const Span& yspan = ys[oy];
    for (size_t j = 0; j < yspan.weights.size(); ++j) {
      const int sy = yspan.first + static_cast<int>(j);
      const uint64_t wy = yspan.weights[j];
      const uint8_t* line = image.pixels.data() + static_cast<size_t>(sy) * image.width;
      for (int ox = 0; ox < size.width; ++ox) {
        const Span& xspan = xs[ox];
        uint64_t r = 0, g = 0, b = 0;
        for (size_t i = 0; i < xspan.weights.size(); ++i) {
          const Rgb c = image.palette[line[xspan.first + i]];
          const uint64_t w = xspan.weights[i];
          r += w * c.r;
          g += w * c.g;
          b += w * c.b;
        }
        row[ox * 3] += wy * r;
        row[ox * 3 + 1] += wy * g;
        row[ox * 3 + 2] += wy * b;
      }
    }
    uint8_t* to = out.rgb.data() + static_cast<size_t>(oy) * size.width * 3;
    for (size_t k = 0; k < row.size(); ++k)
      to[k] = static_cast<uint8_t>((row[k] + total / 2) / total);
  }
  return out;
}

RgbBitmap MakeThumbnail(const Image& image, Extent box) {
  return BoxScale(image, FitInBox(ShownShape(image), box));
}

}  // namespace pixoview
