/*
 * Builds MAG and PI files in memory from a Picture of palette indices, and reads PNG files back
 * into plain pixels. Both encoders code the pixels into buffers of their own first, with BitWriter
 * for the bit streams, and write the header afterwards; the MAG header needs the buffers' sizes
 * for its offsets. ReadPng owns the file and the libpng structures and leaves the decoding to
 * ReadPngRows, so success and failure share one cleanup.
 */
#include "support/pictures.h"

#include <png.h>

#include <cassert>
#include <csetjmp>
#include <cstdio>

namespace test_support {

namespace {

// Packs bits from the highest bit of each byte down: Bits(5, 3) alone gives the byte 0xA0. Unused
// low bits of the last byte stay 0.
class BitWriter {
 public:
  void Bit(unsigned bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    if (bit) bytes_.back() |= static_cast<uint8_t>(0x80 >> (count_ % 8));
    ++count_;
  }
  void Bits(unsigned value, int count) {
    for (int i = count - 1; i >= 0; --i) Bit((value >> i) & 1);
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t count_ = 0;
};

void Put16Le(std::vector<uint8_t>* out, unsigned v) {
  out->push_back(v & 0xFF);
  out->push_back((v >> 8) & 0xFF);
}
void Put32Le(std::vector<uint8_t>* out, unsigned v) {
  Put16Le(out, v & 0xFFFF);
  Put16Le(out, v >> 16);
}
void Put16Be(std::vector<uint8_t>* out, unsigned v) {
  out->push_back((v >> 8) & 0xFF);
  out->push_back(v & 0xFF);
}
void PutText(std::vector<uint8_t>* out, const std::string& text) {
  out->insert(out->end(), text.begin(), text.end());
}

int FloorLog2(uint64_t v) {
  int n = 0;
  while (v >> (n + 1)) ++n;
  return n;
}

}  // namespace

std::vector<uint8_t> EncodeMag(const Picture& pic, const MagOptions& options,
                               std::array<int, 16>* codes_used) {
  // Copy code k takes the unit kLeft[k] units to the left and kUp[k] rows up: code 3 is 4 units
  // left in the same row, code 15 is 16 rows straight up. Code 0 means a literal.
  static constexpr int kLeft[16] = {0, 1, 2, 4, 0, 1, 0, 1, 2, 0, 1, 2, 0, 1, 2, 0};
  static constexpr int kUp[16] = {0, 0, 0, 0, 1, 1, 2, 2, 2, 4, 4, 4, 8, 8, 8, 16};
  const bool c16 = pic.colors == 16;
  const int align = c16 ? 8 : 4;
  assert(pic.width % align == 0);
  // A flag byte holds the codes of two units, so units must be even. The alignment sees to that:
  // width 8 in 16 colours gives 2 units and 1 flag byte.
  const int units = pic.width / (c16 ? 4 : 2);
  const int flags_per_line = units / 2;

  // The picture as 2-byte units.
  std::vector<uint16_t> unit(static_cast<size_t>(units) * pic.height);
  for (int y = 0; y < pic.height; ++y) {
    for (int u = 0; u < units; ++u) {
      uint8_t b0, b1;
      if (c16) {
        const int x = u * 4;
        b0 = static_cast<uint8_t>(pic.At(x, y) << 4 | pic.At(x + 1, y));
        b1 = static_cast<uint8_t>(pic.At(x + 2, y) << 4 | pic.At(x + 3, y));
      } else {
        b0 = pic.At(u * 2, y);
        b1 = pic.At(u * 2 + 1, y);
      }
      unit[static_cast<size_t>(y) * units + u] = static_cast<uint16_t>(b0 << 8 | b1);
    }
  }

  std::vector<uint8_t> pixel_data, flag_b;
  BitWriter flag_a;
  std::vector<uint8_t> previous(flags_per_line, 0);
  if (codes_used) codes_used->fill(0);
  for (int y = 0; y < pic.height; ++y) {
    std::vector<uint8_t> flags(flags_per_line, 0);
    for (int u = 0; u < units; ++u) {
      const uint16_t value = unit[static_cast<size_t>(y) * units + u];
      int code = 0;
      for (int k = 1; k < 16 && code == 0; ++k) {
        if (u >= kLeft[k] && y >= kUp[k] &&
            unit[static_cast<size_t>(y - kUp[k]) * units + u - kLeft[k]] == value)
          code = k;
      }
      if (code == 0) {
        pixel_data.push_back(value >> 8);
        pixel_data.push_back(value & 0xFF);
      }
      if (codes_used) ++(*codes_used)[code];
      flags[u / 2] |= static_cast<uint8_t>(u % 2 == 0 ? code << 4 : code);
    }
    for (int i = 0; i < flags_per_line; ++i) {
      // Flags are stored as the XOR with the row above, the first row against zeros. Flag A has
      // one bit for each flag byte, flag B only the nonzero differences, so a row that repeats the
      // codes above adds nothing to flag B.
      const uint8_t diff = flags[i] ^ previous[i];
      flag_a.Bit(diff != 0);
      if (diff != 0) flag_b.push_back(diff);
    }
    previous = flags;
  }

  std::vector<uint8_t> out;
  PutText(&out, "MAKI02  TEST");
  std::string user = options.user;
  user.resize(18, ' ');
  PutText(&out, user);
  PutText(&out, options.comment);
  out.push_back(0x1A);
  const int aligned_x = options.start_x / align * align;
  // The last column must fall into the last aligned block. With 16 colours and width 32, start_x 0
  // gives 31; start_x 3 is aligned to 0 and gives 30, still in the block 24 to 31.
  const int end_x = aligned_x + pic.width - (options.start_x % align ? 2 : 1);
  const unsigned palette_size = pic.colors * 3;
  // Offsets count from the first byte pushed after the 0x1A, so the comment's length does not
  // matter. The header takes 32 bytes and a 16-colour palette 48, which puts flag A at 80.
  const unsigned flag_a_at = 32 + palette_size;
  const unsigned flag_b_at = flag_a_at + flag_a.bytes().size();
  const unsigned pixel_at = flag_b_at + flag_b.size();
  out.push_back(0);  // top
  out.push_back(0);  // machine code
  out.push_back(0);  // machine flags
  out.push_back(static_cast<uint8_t>((c16 ? 0x00 : 0x80) | (options.lines_200 ? 0x01 : 0x00)));
  Put16Le(&out, options.start_x);
  Put16Le(&out, options.start_y);
  Put16Le(&out, end_x);
  Put16Le(&out, options.start_y + pic.height - 1);
  Put32Le(&out, flag_a_at);
  Put32Le(&out, flag_b_at);
  Put32Le(&out, flag_b.size());
  Put32Le(&out, pixel_at);
  Put32Le(&out, pixel_data.size());
  for (int i = 0; i < pic.colors; ++i) {
    out.push_back(pic.palette[i].g);
    out.push_back(pic.palette[i].r);
    out.push_back(pic.palette[i].b);
  }
  out.insert(out.end(), flag_a.bytes().begin(), flag_a.bytes().end());
  out.insert(out.end(), flag_b.begin(), flag_b.end());
  out.insert(out.end(), pixel_data.begin(), pixel_data.end());
  return out;
}

std::vector<uint8_t> EncodePi(const Picture& pic, const PiOptions& options,
                              std::array<int, 6>* positions_used) {
  const int n = pic.colors;
  const size_t w = pic.width;
  assert(w >= 2 && pic.pixels.size() >= 2);
  // table[c] ranks the colours that may follow the left neighbour c: c itself, then downwards,
  // wrapping at n. With 16 colours table[2] starts 2, 1, 0, 15. A decoder has to update its lists
  // in step with these.
  std::vector<std::vector<uint8_t>> table(n, std::vector<uint8_t>(n));
  for (int c = 0; c < n; ++c)
    for (int k = 0; k < n; ++k) table[c][k] = static_cast<uint8_t>((c - k + n) % n);
  const int max_ones = n == 16 ? 1 : 5;

  BitWriter bits;
  auto color = [&](uint8_t value, uint8_t left) {
    std::vector<uint8_t>& list = table[left];
    unsigned rank = 0;
    while (list[rank] != value) ++rank;
    // Low ranks get short codes. From rank 4 on, the ones after "01" tell how many bits follow,
    // and the closing 0 is left out at max_ones, where no longer code exists. Rank 10 of 16
    // colours gives 01, 1, then 10 - 8 = 2 in 3 bits: 011010.
    if (rank < 2) {
      bits.Bit(1);
      bits.Bit(rank);
    } else if (rank < 4) {
      bits.Bits(0, 2);
      bits.Bit(rank - 2);
    } else {
      const int ones = FloorLog2(rank) - 2;
      bits.Bits(1, 2);  // "01"
      for (int i = 0; i < ones; ++i) bits.Bit(1);
      if (ones < max_ones) bits.Bit(0);
      bits.Bits(rank - (1u << (ones + 2)), ones + 2);
    }
    // Moving the colour to the front makes it cheapest the next time it follows the same left
    // colour.
    list.erase(list.begin() + rank);
    list.insert(list.begin(), value);
  };

  // Two rows made of the first two pixels stand above the picture, so a copy from up to 2 * w back
  // has a source from the start. They also match the first two pixels, so the main loop begins
  // with a copy.
  std::vector<uint8_t> buf(2 * w);
  for (size_t i = 0; i < 2 * w; ++i) buf[i] = pic.pixels[i % 2];
  buf.insert(buf.end(), pic.pixels.begin(), pic.pixels.end());
  const size_t total = buf.size();
  color(pic.pixels[0], 0);
  color(pic.pixels[1], pic.pixels[0]);

  const size_t offsets[5] = {2, w, 2 * w, w - 1, w + 1};
  auto run_units = [&](size_t pos, int code) {
    size_t off = offsets[code];
    // Code 0 reaches 2 back if the last two pixels are equal, else 4. A decoder knows both pixels,
    // so no extra bit is needed.
    if (code == 0 && buf[pos - 1] != buf[pos - 2]) off = 4;
    size_t count = 0;
    while (pos + count < total && buf[pos + count] == buf[pos + count - off]) ++count;
    // Runs count in pairs of pixels, rounded up only at the end of the picture: 3 matching pixels
    // are 1 unit in the middle but 2 at the end.
    return pos + count == total ? (count + 1) / 2 : count / 2;
  };
  auto best_copy = [&](size_t pos, int previous, size_t* units) {
    int best = -1;
    *units = 0;
    for (int code = 0; code < 5; ++code) {
      // A repeated position code announces literals, so a copy may not use the code of the copy
      // before it.
      if (code == previous) continue;
      const size_t u = run_units(pos, code);
      if (u > *units) *units = u, best = code;
    }
    return best;
  };
  auto position = [&](int code) {
    if (code < 3) {
      bits.Bits(code, 2);
    } else {
      bits.Bits(3, 2);
      bits.Bit(code - 3);
    }
  };
  if (positions_used) positions_used->fill(0);

  size_t pos = 2 * w;
  int previous = -1;
  while (pos < total) {
    size_t units;
    const int code = best_copy(pos, previous, &units);
    if (code >= 0) {
      position(code);
      // The length is a row of ones, a 0, and the bits below its highest one: 5 units become
      // 11001.
      const int len_bits = FloorLog2(units);
      for (int i = 0; i < len_bits; ++i) bits.Bit(1);
      bits.Bit(0);
      bits.Bits(static_cast<unsigned>(units - (size_t{1} << len_bits)), len_bits);
      pos += std::min(units * 2, total - pos);
      previous = code;
      if (positions_used) ++(*positions_used)[code];
      continue;
    }
    // Literals stop only at the end of the picture or where a copy exists, and the picture starts
    // with a copy, so there is a code to repeat here.
    assert(previous >= 0);
    position(previous);
    if (positions_used) ++(*positions_used)[5];
    for (;;) {
      color(buf[pos], buf[pos - 1]);
      ++pos;
      if (pos < total) {
        color(buf[pos], buf[pos - 1]);
        ++pos;
      }
      if (pos >= total) break;
      size_t ignored;
      // The bit tells whether another pair of literals follows. All five codes are tried, since
      // previous is reset after the literals.
      const bool more = best_copy(pos, -1, &ignored) < 0;
      bits.Bit(more);
      if (!more) break;
    }
    previous = -1;
  }

  std::vector<uint8_t> out;
  PutText(&out, "Pi");
  PutText(&out, options.comment);
  out.push_back(0x1A);
  PutText(&out, options.dummy);
  out.push_back(0x00);
  out.push_back(options.default_palette ? 0x80 : 0x00);
  out.push_back(options.aspect_n);
  out.push_back(options.aspect_m);
  out.push_back(n == 16 ? 4 : 8);
  PutText(&out, "TEST");
  Put16Be(&out, options.extension.size());
  out.insert(out.end(), options.extension.begin(), options.extension.end());
  Put16Be(&out, pic.width);
  Put16Be(&out, pic.height);
  if (!options.default_palette) {
    for (int i = 0; i < n; ++i) {
      out.push_back(pic.palette[i].r);
      out.push_back(pic.palette[i].g);
      out.push_back(pic.palette[i].b);
    }
  }
  out.insert(out.end(), bits.bytes().begin(), bits.bytes().end());
  return out;
}

namespace {

bool ReadPngRows(png_structp png, png_infop info, FILE* file, PngPicture* out) {
  // A libpng error jumps back here and turns into a false return; out may be partly filled by
  // then.
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_read_info(png, info);
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const int type = png_get_color_type(png, info);
  const bool indexed = type == PNG_COLOR_TYPE_PALETTE;
  if (indexed) {
    png_set_packing(png);
    png_colorp colors;
    int count = 0;
    png_get_PLTE(png, info, &colors, &count);
    for (int i = 0; i < count; ++i)
      out->palette.push_back(Rgb{colors[i].red, colors[i].green, colors[i].blue});
  } else {
    // These bring grey, 16-bit and alpha images to 3 bytes a pixel, which the row copy of width *
    // 3 bytes relies on.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_strip_alpha(png);
    png_set_gray_to_rgb(png);
  }
  // Must follow the transformations and precede png_get_rowbytes, or the buffer would be sized for
  // the rows as stored.
  png_read_update_info(png, info);
  const size_t row_bytes = png_get_rowbytes(png, info);
  std::vector<uint8_t> data(row_bytes * out->height);
  std::vector<png_bytep> rows(out->height);
  for (int y = 0; y < out->height; ++y) rows[y] = data.data() + y * row_bytes;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  if (indexed) {
    out->indices.resize(static_cast<size_t>(out->width) * out->height);
    for (int y = 0; y < out->height; ++y)
      for (int x = 0; x < out->width; ++x) out->indices[y * out->width + x] = rows[y][x];
    for (uint8_t i : out->indices) {
      const Rgb c = i < out->palette.size() ? out->palette[i] : Rgb{};
      out->rgb.insert(out->rgb.end(), {c.r, c.g, c.b});
    }
  } else {
    for (int y = 0; y < out->height; ++y)
      out->rgb.insert(out->rgb.end(), rows[y], rows[y] + out->width * 3);
  }
  return true;
}

}  // namespace

bool ReadPng(const std::string& path, PngPicture* out) {
  *out = PngPicture{};
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info != nullptr && ReadPngRows(png, info, file, out);
  // Also reached when a create call failed; libpng accepts the null pointers.
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  return ok;
}

Picture MakePicture(int width, int height, int colors, Rgb (*shade)(int)) {
  Picture pic;
  pic.width = width;
  pic.height = height;
  pic.colors = colors;
  pic.pixels.assign(static_cast<size_t>(width) * height, 0);
  for (int i = 0; i < colors; ++i) pic.palette[i] = shade(i);
  return pic;
}

std::vector<uint8_t> ToRgb(const Image& image) {
  std::vector<uint8_t> rgb;
  rgb.reserve(image.pixels.size() * 3);
  for (uint8_t i : image.pixels) {
    const Rgb c = image.palette[i];
    rgb.insert(rgb.end(), {c.r, c.g, c.b});
  }
  return rgb;
}

}  // namespace test_support
