// MAG (MAKI02) decoding.
//
// Layout: a text header ("MAKI02  ", 4 bytes of machine name, an 18-byte user
// name, a comment) closed by 0x1A; then a 32-byte binary header; then the
// palette (G, R, B per entry) and three data areas whose offsets count from
// the first byte of the binary header:
//   flag A  one bit per flag byte of the picture, MSB first: 1 = a byte of
//           flag B follows;
//   flag B  bytes XORed into a flag line that carries over from line to line;
//   pixels  2-byte units (4 pixels of 16 colours or 2 of 256).
// Each flag byte holds two 4-bit codes for two consecutive units: 0 takes the
// next unit of the pixel data, 1 to 15 copy a unit already decoded at a fixed
// distance to the left and/or above.

#include <algorithm>
#include <cstring>

#include "decode_image.h"

namespace pixoview {

namespace {

constexpr size_t kBinaryHeaderSize = 32;

uint32_t Le16(const uint8_t* p) {
  return p[0] | (p[1] << 8);
}
uint32_t Le32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Where each copy code takes its unit from: units to the left, lines above.
struct CopyFrom {
  int units_left;
  int lines_up;
};
constexpr CopyFrom kCopyFrom[16] = {
    {0, 0}, {1, 0}, {2, 0}, {4, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2},
    {2, 2}, {0, 4}, {1, 4}, {2, 4}, {0, 8}, {1, 8}, {2, 8}, {0, 16},
};

// One data area of the file, after its offset and size were checked.
struct Area {
  const uint8_t* data;
  size_t size;
};

bool Fail(std::string* error, const char* reason) {
  *error = reason;
  return false;
}

}  // namespace

bool DecodeMag(std::span<const uint8_t> file, Image* out, std::string* error) {
  const size_t size = file.size();
  const uint8_t* f = file.data();
  if (size < 8 || std::memcmp(f, "MAKI02", 6) != 0) return Fail(error, "not a MAG image");

  // The text header ends at the first 0x1A behind the signature.
  const void* eof = std::memchr(f + 8, 0x1A, size - 8);
  if (eof == nullptr) return Fail(error, "damaged MAG image: header has no end mark");
  const size_t text_end = static_cast<const uint8_t*>(eof) - f;
  const size_t h = text_end + 1;  // the binary header
  if (size - h < kBinaryHeaderSize) return Fail(error, "truncated MAG image: header cut short");

  Image img;
  img.format = ImageFormat::kMag;
  auto field = [&](size_t from, size_t to) {
    from = std::min(from, text_end);
    to = std::min(to, text_end);
    return std::string_view(reinterpret_cast<const char*>(f) + from, to - from);
  };
  img.machine = TrimField(field(8, 12));
  img.author = TrimField(field(12, 30));
  img.comment = TrimField(field(30, text_end));

  const uint8_t* b = f + h;
  const uint8_t mode = b[3];
  img.colors = (mode & 0x80) ? 256 : 16;
  img.lines_200 = (mode & 0x01) != 0;
  if (img.lines_200) img.pixel_height = 2;

  // Positions are aligned to whole flag bytes: 8 pixels of 16 colours, 4 of
  // 256; the start down, the end up.
  const uint32_t align = img.colors == 16 ? 8 : 4;
  const uint32_t x0 = Le16(b + 4), y0 = Le16(b + 6), x1 = Le16(b + 8), y1 = Le16(b + 10);
  if (x1 < x0 || y1 < y0) return Fail(error, "damaged MAG image: end position before start");
  const uint32_t start_x = x0 / align * align;
  const uint32_t end_x = (x1 / align + 1) * align;  // one past the last pixel
  const uint64_t width = end_x - start_x;
  const uint64_t height = y1 - y0 + 1;
  if (width * height > kMaxPixels) return Fail(error, "MAG image too large");

  const size_t palette_size = static_cast<size_t>(img.colors) * 3;
  if (size - h - kBinaryHeaderSize < palette_size)
    return Fail(error, "truncated MAG image: palette cut short");
  const uint8_t* pal = b + kBinaryHeaderSize;
  for (int i = 0; i < img.colors; ++i)
    img.palette[i] = Rgb{pal[i * 3 + 1], pal[i * 3], pal[i * 3 + 2]};

  // The data areas must lie inside the file.
  const uint64_t after_header = size - h;
  const uint64_t flag_a_at = Le32(b + 12);
  const uint64_t flag_b_at = Le32(b + 16), flag_b_size = Le32(b + 20);
  const uint64_t pixel_at = Le32(b + 24), pixel_size = Le32(b + 28);
  if (flag_a_at > after_header || flag_b_at + flag_b_size > after_header ||
      pixel_at + pixel_size > after_header)
    return Fail(error, "truncated MAG image: data areas reach past the end of the file");
  const Area flag_b{b + flag_b_at, static_cast<size_t>(flag_b_size)};
  const Area pixel{b + pixel_at, static_cast<size_t>(pixel_size)};

  // A unit is 2 bytes; a flag byte covers 2 units.
  const size_t pixels_per_unit = img.colors == 16 ? 4 : 2;
  const size_t units = width / pixels_per_unit;
  const size_t flags_per_line = units / 2;
  const size_t line_bytes = units * 2;
  // Flag A has one bit per flag byte; it runs to the end of the file at most.
  const uint64_t flag_a_bits = flags_per_line * height;
  if ((flag_a_bits + 7) / 8 > after_header - flag_a_at)
    return Fail(error, "truncated MAG image: flag A cut short");
  const uint8_t* flag_a = b + flag_a_at;

  std::vector<uint8_t> data(line_bytes * height);
  std::vector<uint8_t> flags(flags_per_line, 0);
  size_t a_bit = 0, b_pos = 0, p_pos = 0;
  for (size_t y = 0; y < height; ++y) {
    uint8_t* line = data.data() + y * line_bytes;
    for (size_t i = 0; i < flags_per_line; ++i, ++a_bit) {
      if ((flag_a[a_bit / 8] >> (7 - a_bit % 8)) & 1) {
        if (b_pos >= flag_b.size) return Fail(error, "damaged MAG image: flag B runs out");
        flags[i] ^= flag_b.data[b_pos++];
      }
    }
    for (size_t x = 0; x < units; ++x) {
      const uint8_t flag = flags[x / 2];
      const int code = (x % 2 == 0) ? flag >> 4 : flag & 0x0F;
      uint8_t* to = line + x * 2;
      if (code == 0) {
        if (pixel.size - p_pos < 2) return Fail(error, "damaged MAG image: pixel data runs out");
        to[0] = pixel.data[p_pos];
        to[1] = pixel.data[p_pos + 1];
        p_pos += 2;
        continue;
      }
      const CopyFrom from = kCopyFrom[code];
      if (x < static_cast<size_t>(from.units_left) || y < static_cast<size_t>(from.lines_up))
        return Fail(error, "damaged MAG image: copy from outside the picture");
      const uint8_t* src = to - from.lines_up * line_bytes - from.units_left * 2;
      to[0] = src[0];
      to[1] = src[1];
    }
  }

  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.pixels.resize(width * height);
  uint8_t* px = img.pixels.data();
  if (img.colors == 16) {
    for (uint8_t byte : data) {
      *px++ = byte >> 4;
      *px++ = byte & 0x0F;
    }
  } else {
    std::memcpy(px, data.data(), data.size());
  }
  *out = std::move(img);
  return true;
}

}  // namespace pixoview
