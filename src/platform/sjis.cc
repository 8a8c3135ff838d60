#include "platform/sjis.h"

namespace pixo {

bool IsSjisTrailByteAt(std::string_view s, size_t i) {
  size_t k = 0;
  while (k < i) {
    if (IsSjisLeadByte(static_cast<uint8_t>(s[k])) && k + 1 < s.size()) {
      if (k + 1 == i) return true;
      k += 2;
    } else {
      ++k;
    }
  }
  return false;
}

size_t SjisFindLast(std::string_view s, char c) {
  size_t found = std::string_view::npos;
  for (size_t k = 0; k < s.size(); ++k) {
    if (IsSjisLeadByte(static_cast<uint8_t>(s[k])) && k + 1 < s.size()) {
      ++k;
    } else if (s[k] == c) {
      found = k;
    }
  }
  return found;
}

}  // namespace pixo
