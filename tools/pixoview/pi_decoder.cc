// PI decoding.
//
// Layout (numbers big-endian): "Pi", a comment closed by 0x1A, filler bytes
// closed by 0x00, then mode (bit 7: no palette, use the default one), the
// pixel aspect n and m, the plane count (4 = 16 colours, 8 = 256), 4 bytes of
// machine name, the length of an extension area and that many bytes of it,
// width, height, the palette (R, G, B per entry) unless omitted, and the
// compressed bit stream.
//
// The picture is one run of pixels, line after line, behind two lines that
// are filled with the first two colours of the stream. The stream is made of
// copy runs of 2-pixel units from one of five positions (left, one or two
// lines up, up and right, up and left; "left" is 2 pixels back when the
// two pixels there are alike, else 4) and, where the same position code
// comes twice in a row, of literal colours. A colour is coded as its rank in
// a list kept for each left-hand colour, which moves it to the front.

#include <algorithm>
#include <cstring>
#include <memory>

#include "bit_reader.h"
#include "decode_image.h"

namespace pixoview {

namespace {

uint32_t Be16(const uint8_t* p) {
  return (p[0] << 8) | p[1];
}

bool Fail(std::string* error, const char* reason) {
  *error = reason;
  return false;
}

// The palette of a file that leaves it out. 16 colours: the PC-98 standard
// digital colours (bit 0 blue, bit 1 red, bit 2 green), half bright for 0-7
// and full for 8-15, with grey in place of a second black. 256 colours: the
// index bits read as GGGRRRBB.
std::array<Rgb, 256> DefaultPalette(int colors) {
  std::array<Rgb, 256> pal{};
  if (colors == 16) {
    for (int i = 0; i < 16; ++i) {
      const uint8_t level = i < 8 ? 0x77 : 0xFF;
      pal[i] = Rgb{(i & 2) ? level : uint8_t{0}, (i & 4) ? level : uint8_t{0},
                   (i & 1) ? level : uint8_t{0}};
    }
    pal[8] = Rgb{0x44, 0x44, 0x44};
  } else {
    for (int i = 0; i < 256; ++i) {
      pal[i] = Rgb{static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7),
                   static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7),
                   static_cast<uint8_t>((i & 3) * 255 / 3)};
    }
  }
  return pal;
}

// The move-to-front colour lists, one per left-hand colour.
class ColorTable {
 public:
  explicit ColorTable(int colors) {
    for (int c = 0; c < colors; ++c)
      for (int k = 0; k < colors; ++k)
        table_[c][k] = static_cast<uint8_t>((c - k + colors) % colors);
    // Rank codes: "1x" ranks 0-1, "00x" ranks 2-3, then "01", a run of up to
    // max_ones ones closed by a zero (no zero after the longest), and
    // ones + 2 bits: ranks 4-7, 8-15, ... up to the last colour.
    max_ones_ = colors == 16 ? 1 : 5;
  }

  uint8_t Read(BitReader& bits, uint8_t left) {
    unsigned rank;
    if (bits.Bit()) {
      rank = bits.Bit();
    } else if (!bits.Bit()) {
      rank = 2 + bits.Bit();
    } else {
      int ones = 0;
      while (ones < max_ones_ && bits.Bit()) ++ones;
      rank = (1u << (ones + 2)) + bits.Bits(ones + 2);
    }
    uint8_t* list = table_[left];
    const uint8_t color = list[rank];
    std::memmove(list + 1, list, rank);
    list[0] = color;
    return color;
  }

 private:
  int max_ones_;
  uint8_t table_[256][256];
};

// A copy length: n ones, a zero, then n bits v; the length is 2^n + v.
bool ReadLength(BitReader& bits, uint64_t* length) {
  int n = 0;
  while (bits.Bit()) {
    if (bits.overrun() || ++n > 31) return false;
  }
  *length = (uint64_t{1} << n) + bits.Bits(n);
  return !bits.overrun();
}

// Position codes: 00, 01, 10, 110, 111.
int ReadPosition(BitReader& bits) {
  const unsigned two = bits.Bits(2);
  if (two < 3) return static_cast<int>(two);
  return 3 + static_cast<int>(bits.Bit());
}

}  // namespace

bool DecodePi(std::span<const uint8_t> file, Image* out, std::string* error) {
  const size_t size = file.size();
  const uint8_t* f = file.data();
  if (size < 2 || f[0] != 'P' || f[1] != 'i') return Fail(error, "not a PI image");

  const void* eof = std::memchr(f + 2, 0x1A, size - 2);
  if (eof == nullptr) return Fail(error, "damaged PI image: comment has no end mark");
  const size_t comment_end = static_cast<const uint8_t*>(eof) - f;
  const void* nul = std::memchr(f + comment_end, 0x00, size - comment_end);
  if (nul == nullptr) return Fail(error, "truncated PI image: header cut short");
  size_t p = static_cast<const uint8_t*>(nul) - f + 1;

  Image img;
  img.format = ImageFormat::kPi;
  img.comment = TrimField(std::string_view(reinterpret_cast<const char*>(f) + 2, comment_end - 2));

  if (size - p < 10) return Fail(error, "truncated PI image: header cut short");
  const uint8_t mode = f[p];
  const uint8_t aspect_n = f[p + 1], aspect_m = f[p + 2], planes = f[p + 3];
  img.machine = TrimField(std::string_view(reinterpret_cast<const char*>(f) + p + 4, 4));
  const size_t extension_size = Be16(f + p + 8);
  p += 10;
  if (planes == 4) {
    img.colors = 16;
  } else if (planes == 8) {
    img.colors = 256;
  } else {
    return Fail(error, "unsupported PI image: neither 16 nor 256 colours");
  }
  if (aspect_n != 0 && aspect_m != 0 && aspect_n != aspect_m) {
    img.pixel_width = aspect_n;
    img.pixel_height = aspect_m;
  }
  if (size - p < extension_size + 4) return Fail(error, "truncated PI image: header cut short");
  const size_t header_end = p + extension_size;
  p = header_end;
  const uint32_t width = Be16(f + p), height = Be16(f + p + 2);
  p += 4;
  if (width < 2 || height < 1) return Fail(error, "damaged PI image: bad picture size");
  if (uint64_t{width} * height > kMaxPixels) return Fail(error, "PI image too large");

  // The author, where a saver recorded one, follows "PiUser:" in the comment
  // or the extension area, up to the first control byte.
  {
    static constexpr char kTag[] = "PiUser:";
    const char* text = reinterpret_cast<const char*>(f);
    std::string_view head(text, header_end);
    size_t at = head.find(kTag);
    if (at != std::string_view::npos) {
      size_t from = at + sizeof kTag - 1, to = from;
      while (to < head.size() && static_cast<uint8_t>(head[to]) >= 0x20) ++to;
      img.author = TrimField(head.substr(from, to - from));
    }
  }

  if (mode & 0x80) {
    img.palette = DefaultPalette(img.colors);
  } else {
    const size_t palette_size = static_cast<size_t>(img.colors) * 3;
    if (size - p < palette_size) return Fail(error, "truncated PI image: palette cut short");
    for (int i = 0; i < img.colors; ++i)
      img.palette[i] = Rgb{f[p + i * 3], f[p + i * 3 + 1], f[p + i * 3 + 2]};
    p += palette_size;
  }

  // Two lines above the picture, then the picture; the copy distances are
  // at most two lines, so every source lies inside this buffer.
  const size_t w = width;
  const size_t total = w * (height + 2);
  std::vector<uint8_t> buf(total);
  BitReader bits(file.subspan(p));
  auto table = std::make_unique<ColorTable>(img.colors);

  const uint8_t first = table->Read(bits, 0);
  const uint8_t second = table->Read(bits, first);
  for (size_t i = 0; i < 2 * w; ++i) buf[i] = (i % 2 == 0) ? first : second;

  const size_t offsets[5] = {2, w, 2 * w, w - 1, w + 1};
  size_t pos = 2 * w;
  int previous = -1;
  while (pos < total) {
    const int code = ReadPosition(bits);
    if (bits.overrun()) break;
    if (code == previous) {
      // Literal colours, two at a time, while a 1 bit follows each pair.
      do {
        buf[pos] = table->Read(bits, buf[pos - 1]);
        ++pos;
        if (pos < total) {
          buf[pos] = table->Read(bits, buf[pos - 1]);
          ++pos;
        }
      } while (pos < total && !bits.overrun() && bits.Bit());
      previous = -1;
    } else {
      uint64_t length;
      if (!ReadLength(bits, &length)) break;
      size_t offset = offsets[code];
      // From the left: 2 pixels back when the two pixels there are alike,
      // else 4 (the real PI image of the tests decodes only this way round).
      if (code == 0 && buf[pos - 1] != buf[pos - 2]) offset = 4;
      const size_t count = static_cast<size_t>(std::min<uint64_t>(length * 2, total - pos));
      for (size_t i = 0; i < count; ++i, ++pos) buf[pos] = buf[pos - offset];
      previous = code;
    }
    if (bits.overrun()) break;
  }
  if (bits.overrun()) return Fail(error, "truncated PI image: picture data cut short");

  img.width = static_cast<int>(width);
  img.height = static_cast<int>(height);
  img.pixels.assign(buf.begin() + 2 * w, buf.end());
  // A 16-colour stream only yields ranks below 16, so its indices stay in
  // the palette.
  *out = std::move(img);
  return true;
}

}  // namespace pixoview
