#include "support/image_files.h"

#include <vector>

#include "support/pictures.h"

namespace test_support {

namespace {

std::string WithLayout(std::string head, const ImageLayout& layout) {
  if (layout.end_mark) head += '\x1a';
  if (head.size() < 128) head.resize(128, layout.pad);
  head.resize(layout.size, layout.fill);
  return head;
}

}  // namespace

std::string MagWithAuthor(const std::string& author, const ImageLayout& layout) {
  return WithLayout("MAKI02  PYTN " + author, layout);
}

std::string PiWithAuthor(const std::string& author, const ImageLayout& layout) {
  return WithLayout("Pi\x1aPiUser:" + author, layout);
}

std::string HeaderWith(const std::string& tag, int tag_pos, const std::string& text, int text_pos) {
  std::string h(128, '\0');
  h.replace(static_cast<size_t>(tag_pos - 1), tag.size(), tag);
  if (!text.empty()) h.replace(static_cast<size_t>(text_pos - 1), text.size(), text);
  return h;
}

std::string EncoderMagHeader(const std::string& author, const std::string& comment) {
  std::string field = author + std::string(author.size() < 18 ? 18 - author.size() : 0, ' ');
  return HeaderWith("MAKI02  PYTN ", 1, field + comment + "\x1a", 14);
}

namespace {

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
  MagOptions options;
  // The encoder writes "MAKI02", two blanks and a 4-byte machine code; the
  // user name field that pixo reads begins one byte later, so the field
  // starts with a blank, as the machine codes of real files are followed.
  options.user = " " + author;
  options.comment = comment;
  return Bytes(EncodeMag(Stripes(seed), options));
}

std::string PiImage(const std::string& author, bool with_tag, const std::string& comment,
                    int seed) {
  PiOptions options;
  options.comment = with_tag ? "PiUser:" + author + "\r\n" + comment : comment;
  return Bytes(EncodePi(Stripes(seed), options));
}

std::string FarImage(const std::string& author, const std::string& comment) {
  std::string out = "FALDTA 1";  // the tag and one byte before the author field
  std::string field = author;
  field.resize(18, ' ');
  out += field + comment + "\x1a";
  out.resize(256, '\0');
  return out;
}

}  // namespace test_support
