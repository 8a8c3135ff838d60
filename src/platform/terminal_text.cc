#include "platform/terminal_text.h"

namespace pixo {

std::string TerminalSafe(std::string_view text, const char* hex_digits) {
  std::string out;
  out.reserve(text.size());
  auto escape = [&](unsigned char b) {
    out += "\\x";
    out += hex_digits[b >> 4];
    out += hex_digits[b & 15];
  };
  for (size_t k = 0; k < text.size(); ++k) {
    auto b = static_cast<unsigned char>(text[k]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) {
      escape(b);
    } else if (b == 0xC2 && k + 1 < text.size() &&
               static_cast<unsigned char>(text[k + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[k + 1]) <= 0x9F) {
      escape(b);
      escape(static_cast<unsigned char>(text[++k]));
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

}  // namespace pixo
