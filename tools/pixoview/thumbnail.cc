#include "thumbnail.h"

#include <algorithm>
#include <array>

namespace pixoview {

namespace {

// The source pixels that each output pixel of an axis covers, with the
// length of each overlap. With the axis counted in units of 1/(src * dst),
// source pixel s spans [s * dst, (s + 1) * dst) and output pixel o spans
// [o * src, (o + 1) * src): every overlap is a whole number, and the
// weights of one output pixel add up to src. The spans of all output
// pixels lie one after another in source and weight.
struct AxisSpans {
  std::vector<int> begin;  // per output pixel, its first entry; one more at the end
  std::vector<int> source;
  std::vector<uint32_t> weight;
};

AxisSpans SpansOf(int src, int dst) {
  AxisSpans spans;
  const uint64_t s = static_cast<uint64_t>(src), d = static_cast<uint64_t>(dst);
  for (int o = 0; o < dst; ++o) {
    spans.begin.push_back(static_cast<int>(spans.source.size()));
    const uint64_t begin = o * s, end = (o + 1) * s;
    for (uint64_t p = begin / d; p <= (end - 1) / d; ++p) {
      const uint64_t from = std::max<uint64_t>(begin, p * d);
      const uint64_t to = std::min<uint64_t>(end, (p + 1) * d);
      spans.source.push_back(static_cast<int>(p));
      spans.weight.push_back(static_cast<uint32_t>(to - from));
    }
  }
  spans.begin.push_back(static_cast<int>(spans.source.size()));
  return spans;
}

// Where a reduction makes pixels fewer, each source pixel falls into one
// output pixel or two neighbours: its weight in the first, and in the next.
struct Share {
  int out = 0;
  uint32_t first = 0;
  uint32_t second = 0;
};

// The shares of each source pixel; empty when the axis grows, where a
// source pixel may reach more than two output pixels.
std::vector<Share> SharesOf(const AxisSpans& spans, int src, int dst) {
  if (dst > src) return {};
  std::vector<Share> shares(src, Share{-1, 0, 0});
  for (int o = 0; o < dst; ++o) {
    for (int i = spans.begin[o]; i < spans.begin[o + 1]; ++i) {
      Share& share = shares[spans.source[i]];
      if (share.out < 0) {
        share.out = o;
        share.first = spans.weight[i];
      } else {
        share.second = spans.weight[i];
      }
    }
  }
  return shares;
}

// One source row reduced across: per output pixel and channel the sum of
// the covered colours, weighted.
void ReduceRow(const uint8_t* line, const std::array<Rgb, 256>& palette, const AxisSpans& xs,
               const std::vector<Share>& shares, std::vector<uint32_t>* reduced) {
  uint32_t* out = reduced->data();
  if (!shares.empty()) {
    // Fewer pixels: one pass over the source row.
    std::fill(reduced->begin(), reduced->end(), 0);
    for (size_t x = 0; x < shares.size(); ++x) {
      const Rgb c = palette[line[x]];
      const Share& s = shares[x];
      uint32_t* to = out + s.out * 3;
      to[0] += s.first * c.r;
      to[1] += s.first * c.g;
      to[2] += s.first * c.b;
      if (s.second != 0) {
        to[3] += s.second * c.r;
        to[4] += s.second * c.g;
        to[5] += s.second * c.b;
      }
    }
    return;
  }
  const size_t outputs = xs.begin.size() - 1;
  for (size_t ox = 0; ox < outputs; ++ox) {
    uint32_t r = 0, g = 0, b = 0;
    for (int i = xs.begin[ox]; i < xs.begin[ox + 1]; ++i) {
      const Rgb c = palette[line[xs.source[i]]];
      const uint32_t w = xs.weight[i];
      r += w * c.r;
      g += w * c.g;
      b += w * c.b;
    }
    out[ox * 3] = r;
    out[ox * 3 + 1] = g;
    out[ox * 3 + 2] = b;
  }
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
  const AxisSpans xs = SpansOf(image.width, size.width);
  const AxisSpans ys = SpansOf(image.height, size.height);
  // Two passes: each source row is reduced across once (its sums fit 32
  // bits: 255 * 4096 * 3 channels' worth at most), then the rows under an
  // output row are added, weighted, in 64 bits. The weights of one output
  // pixel add up to width * height.
  const uint64_t total = static_cast<uint64_t>(image.width) * image.height;
  // A multiplication in place of a division of 64 bits, and as exact: a
  // sum is below 2^33, so the product is off from the quotient by less than
  // 1e-12; a quotient that is no whole number lies at least 1/total (more
  // than 5e-8) below the next, and one that is gets the 1e-9 it may lack.
  const double inverse = 1.0 / static_cast<double>(total);
  const size_t across = static_cast<size_t>(size.width) * 3;
  const std::vector<Share> shares = SharesOf(xs, image.width, size.width);
  std::vector<uint32_t> reduced(across);
  std::vector<uint64_t> sums(across);
  int reduced_row = -1;
  for (int oy = 0; oy < size.height; ++oy) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int j = ys.begin[oy]; j < ys.begin[oy + 1]; ++j) {
      const int sy = ys.source[j];
      if (sy != reduced_row) {
        ReduceRow(image.pixels.data() + static_cast<size_t>(sy) * image.width, image.palette, xs,
                  shares, &reduced);
        reduced_row = sy;
      }
      const uint64_t wy = ys.weight[j];
      for (size_t k = 0; k < across; ++k) sums[k] += wy * reduced[k];
    }
    uint8_t* to = out.rgb.data() + static_cast<size_t>(oy) * across;
    for (size_t k = 0; k < across; ++k)
      to[k] = static_cast<uint8_t>(static_cast<double>(sums[k] + total / 2) * inverse + 1e-9);
  }
  return out;
}

RgbBitmap MakeThumbnail(const Image& image, Extent box) {
  return BoxScale(image, FitInBox(ShownShape(image), box));
}

}  // namespace pixoview
