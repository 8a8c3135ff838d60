#include "bitmap_font.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/terminal_text.h"

namespace pixoview {

namespace {

constexpr uint32_t kReplacement = 0xFFFD;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The characters of text, a byte that starts no UTF-8 character counting
// as the replacement character.
std::vector<uint32_t> Decode(std::string_view text) {
  std::vector<uint32_t> codes;
  while (!text.empty()) {
    uint32_t code = kReplacement;
    size_t len = pixo::Utf8CharLength(text, &code);
    if (len == 0) {
      code = kReplacement;
      len = 1;
    }
    // A control has no glyph worth drawing; it stands out as one that is missing.
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) code = kReplacement;
    codes.push_back(code);
    text.remove_prefix(len);
  }
  return codes;
}

}  // namespace

bool BitmapFont::Load(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in || !Parse(text.str())) {
    *error = "cannot read the font " + path;
    return false;
  }
  return true;
}

bool BitmapFont::Parse(std::string_view text) {
  glyphs_.clear();
  bits_.clear();
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > 6) continue;
    uint32_t code = 0;
    bool ok = true;
    for (char c : line.substr(0, colon)) {
      const int d = HexDigit(c);
      ok &= d >= 0;
      code = code * 16 + static_cast<uint32_t>(std::max(d, 0));
    }
    const std::string_view hex = line.substr(colon + 1);
    if (!ok || (hex.size() != 32 && hex.size() != 64)) continue;
    const uint32_t at = static_cast<uint32_t>(bits_.size());
    for (size_t i = 0; i + 1 < hex.size() && ok; i += 2) {
      const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
      ok = hi >= 0 && lo >= 0;
      bits_.push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
    if (!ok) {
      bits_.resize(at);
      continue;
    }
    glyphs_.push_back(Glyph{code, static_cast<uint8_t>(hex.size() == 32 ? 8 : 16), at});
  }
  std::stable_sort(glyphs_.begin(), glyphs_.end(),
                   [](const Glyph& a, const Glyph& b) { return a.code < b.code; });
  return !glyphs_.empty();
}

const BitmapFont::Glyph* BitmapFont::Find(uint32_t code) const {
  auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), code,
                             [](const Glyph& g, uint32_t c) { return g.code < c; });
  if (it != glyphs_.end() && it->code == code) return &*it;
  if (code != kReplacement) return Find(kReplacement);
  return nullptr;
}

int BitmapFont::Width(uint32_t code) const {
  const Glyph* g = Find(code);
  return g ? g->width : 8;
}

int BitmapFont::DrawGlyph(uint32_t code, int x, int y, Rgb colour, RgbBitmap* target) const {
  const Glyph* g = Find(code);
  if (g == nullptr) return 8;
  const int row_bytes = g->width / 8;
  for (int gy = 0; gy < kHeight; ++gy) {
    const int ty = y + gy;
    if (ty < 0 || ty >= target->height) continue;
    for (int gx = 0; gx < g->width; ++gx) {
      const int tx = x + gx;
      if (tx < 0 || tx >= target->width) continue;
      const uint8_t byte = bits_[g->bits + gy * row_bytes + gx / 8];
      if (((byte >> (7 - gx % 8)) & 1) == 0) continue;
      uint8_t* p = target->rgb.data() + (static_cast<size_t>(ty) * target->width + tx) * 3;
      p[0] = colour.r;
      p[1] = colour.g;
      p[2] = colour.b;
    }
  }
  return g->width;
}

int BitmapFont::Draw(std::string_view utf8, int x, int y, int max_width, Rgb colour,
                     RgbBitmap* target) const {
  const std::vector<uint32_t> codes = Decode(utf8);
  int total = 0;
  for (uint32_t c : codes) total += Width(c);
  const bool cut = total > max_width;
  const int room = cut ? max_width - Width('~') : max_width;
  int drawn = 0;
  for (uint32_t c : codes) {
    if (drawn + Width(c) > room) break;
    drawn += DrawGlyph(c, x + drawn, y, colour, target);
  }
  if (cut && room >= 0) drawn += DrawGlyph('~', x + drawn, y, colour, target);
  return drawn;
}

}  // namespace pixoview
