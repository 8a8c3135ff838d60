#include "sample_files.h"

#include "test_images.h"

namespace samples {

namespace {

using pixoview::test::Picture;

// Diagonal stripes of a few colours, different for every seed, so that the
// samples are told apart by the viewer.
Picture Stripes(int seed) {
  Picture pic;
  pic.width = 32;
  pic.height = 16;
  pic.colors = 16;
  pic.pixels.resize(static_cast<size_t>(pic.width) * pic.height);
  for (int y = 0; y < pic.height; ++y) {
    for (int x = 0; x < pic.width; ++x) {
      pic.pixels[static_cast<size_t>(y) * pic.width + x] =
          static_cast<uint8_t>(((x + y * (seed % 3 + 1)) / 4 + seed) % 16);
    }
  }
  for (int i = 0; i < 16; ++i) {
    pic.palette[i] = {static_cast<uint8_t>((i * 16 + seed * 40) & 0xF0),
                      static_cast<uint8_t>((i * 48 + seed * 16) & 0xF0),
                      static_cast<uint8_t>((255 - i * 16) & 0xF0)};
  }
  return pic;
}

std::string Bytes(const std::vector<uint8_t>& v) {
  return std::string(v.begin(), v.end());
}

}  // namespace

std::string MagImage(const std::string& author, const std::string& comment, int seed) {
  pixoview::test::MagOptions options;
  // The encoder writes "MAKI02", two blanks and a 4-byte machine code; the
  // user name field that pixo reads begins one byte later, so the field
  // starts with a blank, as the machine codes of real files are followed.
  options.user = " " + author;
  options.comment = comment;
  return Bytes(pixoview::test::EncodeMag(Stripes(seed), options));
}

std::string PiImage(const std::string& author, bool with_tag, const std::string& comment,
                    int seed) {
  pixoview::test::PiOptions options;
  options.comment = with_tag ? "PiUser:" + author + "\r\n" + comment : comment;
  return Bytes(pixoview::test::EncodePi(Stripes(seed), options));
}

std::string FarImage(const std::string& author, const std::string& comment) {
  std::string out = "FALDTA 1";  // the tag and one byte before the author field
  std::string field = author;
  field.resize(18, ' ');
  out += field + comment + "\x1a";
  out.resize(256, '\0');
  return out;
}

}  // namespace samples
