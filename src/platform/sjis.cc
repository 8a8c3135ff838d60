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
  return SjisFindLastOf(s, std::string_view(&c, 1));
}

size_t SjisFindLastOf(std::string_view s, std::string_view chars) {
  if (SjisSingleBytesOnly(s)) return s.find_last_of(chars);
  size_t found = std::string_view::npos;
  for (SjisChar ch : SjisChars(s)) {
    if (!ch.IsDoubleByte() && chars.find(static_cast<char>(ch.first)) != std::string_view::npos) {
      found = ch.pos;
    }
  }
  return found;
}

}  // namespace pixo
