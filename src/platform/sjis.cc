#include "platform/sjis.h"

namespace pixo {

bool IsSjisTrailByteAt(std::string_view s, size_t i) {
  if (SjisSingleBytesOnly(s)) return false;
  for (SjisChar c : SjisChars(s)) {
    if (c.pos >= i) return false;
    if (c.IsDoubleByte() && c.pos + 1 == i) return true;
  }
  return false;
}

bool EndsInLoneLeadByte(std::string_view s) {
  for (SjisChar c : SjisChars(s)) {
    if (c.pos + c.size == s.size()) return !c.IsDoubleByte() && IsSjisLeadByte(c.first);
  }
  return false;
}

size_t SjisFindLast(std::string_view s, char c) {
  // The last such byte is a character of its own when no byte before it
  // can start a double-byte character; with none at all there is none.
  const size_t last = s.rfind(c);
  if (last == std::string_view::npos || SjisSingleBytesOnly(s.substr(0, last))) return last;
  return SjisFindLastOf(s, std::string_view(&c, 1));
}

size_t SjisFindLastOf(std::string_view s, std::string_view chars) {
  if (SjisSingleBytesOnly(s)) {
    // From the end, each byte against the few chars: no call a byte.
    for (size_t i = s.size(); i-- > 0;) {
      for (char c : chars) {
        if (s[i] == c) return i;
      }
    }
    return std::string_view::npos;
  }
  size_t found = std::string_view::npos;
  for (SjisChar ch : SjisChars(s)) {
    if (!ch.IsDoubleByte() && chars.find(static_cast<char>(ch.first)) != std::string_view::npos) {
      found = ch.pos;
    }
  }
  return found;
}

}  // namespace pixo
