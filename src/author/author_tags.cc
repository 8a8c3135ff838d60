#include "author/author_tags.h"

namespace pixo {

namespace {

// 1-based position of the first occurrence of tag in header; 0 when absent.
int TagPos(std::string_view header, std::string_view tag) {
  size_t at = header.find(tag);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

}  // namespace

bool FindAuthorText(std::string_view header, PathText* author) {
  int start = 0;
  if (int p = TagPos(header, "MAKI02")) {
    start = p + 13;  // past the tag, the two blanks, the machine code and a blank
  } else if (int p = TagPos(header, "PiUser:")) {
    start = p + 7;
  } else if (TagPos(header, "FALDTA ")) {
    // The start counts from "FLADTA " (L and A swapped), 0 when the header
    // lacks it; collections already sorted depend on exactly this place.
    start = 9 + TagPos(header, "FLADTA ");
  } else {
    return false;
  }
  int from = start - 1;  // 0-based
  int size = static_cast<int>(header.size());
  *author = from < size ? header.substr(static_cast<size_t>(from)) : std::string_view();
  return true;
}

}  // namespace pixo
