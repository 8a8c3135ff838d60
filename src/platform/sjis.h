/// Shift-JIS (code page 932) byte rules that DOS text handling needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "platform/text.h"

namespace pixo {

/// True for the first byte of a double-byte character: 0x81-0x9F, 0xE0-0xFC.
/// Single-byte katakana (0xA0-0xDF) and 0xFD-0xFF are no lead bytes.
constexpr bool IsSjisLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/// True for a byte that may follow a lead byte: 0x40-0xFC except 0x7F.
constexpr bool IsSjisTrailByte(uint8_t b) {
  return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

/// ASCII letter case; every other byte, the bytes of double-byte
/// characters included, stays as it is.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// How SjisChars reads its bytes: as Shift-JIS, or one byte a character for
/// bytes that are no Shift-JIS text (a host name without a DOS form), where
/// a byte that looks like a lead byte pairs with nothing.
enum class SjisReading : uint8_t { kShiftJis, kSingleBytes };

/// One character of DOS text: where it starts and how many bytes it has
/// (2 for a lead byte with a byte behind it; a lead byte that ends the text
/// stands alone).
struct SjisChar {
  size_t pos = 0;
  size_t size = 1;
  uint8_t first = 0;

  /// True for the single-byte character c (never the second byte of a
  /// double-byte character, which may have any value).
  constexpr bool Is(char c) const { return size == 1 && first == static_cast<uint8_t>(c); }
  constexpr bool IsDoubleByte() const { return size == 2; }
};

/// The characters of DOS text, front to back: the one way to walk it, so
/// that no byte behind a lead byte is ever taken for a separator, a dot or
/// a letter.
///   for (SjisChar c : SjisChars(path)) if (c.Is('\\')) ...
class SjisChars {
 public:
  explicit constexpr SjisChars(std::string_view text, SjisReading reading = SjisReading::kShiftJis)
      : text_(text), pairs_(reading == SjisReading::kShiftJis) {}

  class Iterator {
   public:
    constexpr Iterator(std::string_view text, bool pairs, size_t pos) : text_(text), pairs_(pairs) {
      Take(pos);
    }
    constexpr const SjisChar& operator*() const { return c_; }
    constexpr Iterator& operator++() {
      Take(c_.pos + c_.size);
      return *this;
    }
    constexpr bool operator!=(const Iterator& o) const { return c_.pos != o.c_.pos; }

   private:
    constexpr void Take(size_t pos) {
      c_.pos = pos < text_.size() ? pos : text_.size();
      c_.first = c_.pos < text_.size() ? static_cast<uint8_t>(text_[c_.pos]) : 0;
      c_.size = pairs_ && IsSjisLeadByte(c_.first) && c_.pos + 1 < text_.size() ? 2 : 1;
    }
    std::string_view text_;
    bool pairs_;
    SjisChar c_;
  };

  constexpr Iterator begin() const { return Iterator(text_, pairs_, 0); }
  constexpr Iterator end() const { return Iterator(text_, pairs_, text_.size()); }

 private:
  std::string_view text_;
  bool pairs_;
};

/// True when no byte of text can start a double-byte character: each byte
/// is then a character of its own, and plain byte searches find them.
/// Most paths and names are so; testing it is cheaper than walking them.
constexpr bool SjisSingleBytesOnly(std::string_view text) {
  size_t i = 0;
  if (!std::is_constant_evaluated()) {
    // Eight bytes at a time while none has its high bit set (ASCII, as
    // most paths are): a byte of 0x80 alone, which is no lead byte, is
    // left to the test of single bytes.
    for (; i + 8 <= text.size(); i += 8) {
      uint64_t word;
      std::memcpy(&word, text.data() + i, sizeof word);
      if (word & 0x8080808080808080ull) break;
    }
  }
  for (; i < text.size(); ++i) {
    if (static_cast<uint8_t>(text[i]) >= 0x81) return false;
  }
  return true;
}

/// Calls part(piece) for every piece of text between single-byte
/// separators (any byte of `separators`), empty pieces too: "A\\B" gives
/// "A" and "B", "A\\" gives "A" and "".
template <class F>
void ForEachSjisPart(std::string_view text, std::string_view separators, F&& part) {
  size_t start = 0;
  if (SjisSingleBytesOnly(text)) {
    for (size_t i = 0; i < text.size(); ++i) {
      if (separators.find(text[i]) == std::string_view::npos) continue;
      part(text.substr(start, i - start));
      start = i + 1;
    }
    part(text.substr(start));
    return;
  }
  for (SjisChar c : SjisChars(text)) {
    if (c.size != 1 || separators.find(static_cast<char>(c.first)) == std::string_view::npos) {
      continue;
    }
    part(text.substr(start, c.pos - start));
    start = c.pos + 1;
  }
  part(text.substr(start));
}

/// Upper-cases single-byte ASCII letters; both bytes of a double-byte
/// character are left as they are.
template <int N>
void SjisUpperCase(Text<N>& t) {
  if (SjisSingleBytesOnly(t.View())) {
    for (int i = 1; i <= t.Length(); ++i) {
      const uint8_t b = t.At(i);
      if (b >= 'a' && b <= 'z') t.Set(i, static_cast<uint8_t>(b - 'a' + 'A'));
    }
    return;
  }
  for (SjisChar c : SjisChars(t.View())) {
    if (c.size == 1 && c.first >= 'a' && c.first <= 'z') {
      t.Set(static_cast<int>(c.pos) + 1,
            static_cast<uint8_t>(AsciiUpper(static_cast<char>(c.first))));
    }
  }
}

/// True when the byte at 0-based index i of s is the second byte of a
/// double-byte character (scanning from the start).
bool IsSjisTrailByteAt(std::string_view s, size_t i);

/// True when s ends in a lead byte with no byte behind it: a double-byte
/// character cut short.
bool EndsInLoneLeadByte(std::string_view s);

/// 0-based index of the last single-byte c in s (a byte that is the second
/// half of a double-byte character does not count); npos when none.
size_t SjisFindLast(std::string_view s, char c);

/// The same for the last single-byte character that is any of chars.
size_t SjisFindLastOf(std::string_view s, std::string_view chars);

}  // namespace pixo
