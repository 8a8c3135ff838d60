/// Image headers for the unit tests of the logic: what an encoder writes
/// before the author, the author, and the end-of-text byte.
#pragma once

#include <string>

namespace pixo {

/// A 128-byte MAG header whose author field holds `author`, ended by the
/// end-of-text byte and filled up with NUL bytes.
inline std::string MagWithAuthor(const std::string& author) {
  std::string header = "MAKI02  PYTN " + author + "\x1a";
  header.resize(128, '\0');
  return header;
}

}  // namespace pixo
