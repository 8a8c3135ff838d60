/// Shift-JIS (code page 932) byte rules that DOS text handling needs.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text.h"

namespace pixo {

/// True for the first byte of a double-byte character: 0x81-0x9F, 0xE0-0xFC.
/// Single-byte katakana (0xA0-0xDF) and 0xFD-0xFF are no lead bytes.
constexpr bool IsSjisLeadByte(uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

/// Upper-cases single-byte ASCII letters; both bytes of a double-byte
/// character are left as they are.
template <int N>
void SjisUpperCase(Text<N>& t) {
  for (int i = 1; i <= t.Length(); ++i) {
    uint8_t b = t.At(i);
    if (IsSjisLeadByte(b) && i < t.Length()) {
      ++i;  // the second byte belongs to the character
    } else if (b >= 'a' && b <= 'z') {
      t.Set(i, static_cast<uint8_t>(b - 'a' + 'A'));
    }
  }
}

/// True when the byte at 0-based index i of s is the second byte of a
/// double-byte character (scanning from the start).
bool IsSjisTrailByteAt(std::string_view s, size_t i);

/// 0-based index of the last single-byte c in s (a byte that is the second
/// half of a double-byte character does not count); npos when none.
size_t SjisFindLast(std::string_view s, char c);

}  // namespace pixo
