#include "platform/terminal_text.h"

#include <cstdint>

namespace pixo {

namespace {

void Escape(std::string* out, unsigned char b, const char* hex) {
  *out += "\\x";
  *out += hex[b >> 4];
  *out += hex[b & 15];
}

bool IsC0OrDel(unsigned char b, bool keep_line_ends) {
  return (b < 0x20 && !(keep_line_ends && b == '\n')) || b == 0x7F;
}

}  // namespace

size_t Utf8CharLength(std::string_view s, uint32_t* code) {
  if (s.empty()) return 0;
  const auto c = static_cast<unsigned char>(s[0]);
  size_t len;
  uint32_t min;
  if (c < 0x80) {
    *code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    len = 2, min = 0x80, *code = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    len = 3, min = 0x800, *code = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    len = 4, min = 0x10000, *code = c & 0x07;
  } else {
    return 0;
  }
  if (s.size() < len) return 0;
  for (size_t i = 1; i < len; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (b & 0x3F);
  }
  if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) return 0;
  return len;
}

std::string TerminalSafe(std::string_view text, bool keep_line_ends, const char* hex) {
  std::string out;
  out.reserve(text.size());
  size_t k = 0;
  while (k < text.size()) {
    uint32_t code = 0;
    const size_t len = Utf8CharLength(text.substr(k), &code);
    if (len == 0) {
      // A byte of no character: one in the C1 range may still be read as
      // a control by a terminal in 8-bit mode; the others stand.
      const auto b = static_cast<unsigned char>(text[k]);
      if (b >= 0x80 && b <= 0x9F) {
        Escape(&out, b, hex);
      } else {
        out += text[k];
      }
      ++k;
    } else if ((len == 1 && IsC0OrDel(static_cast<unsigned char>(code), keep_line_ends)) ||
               (code >= 0x80 && code <= 0x9F)) {
      for (size_t i = 0; i < len; ++i) Escape(&out, static_cast<unsigned char>(text[k + i]), hex);
      k += len;
    } else {
      out.append(text.substr(k, len));
      k += len;
    }
  }
  return out;
}

bool IsUtf8C1At(std::string_view text, size_t k) {
  if (k + 1 >= text.size() || static_cast<unsigned char>(text[k]) != 0xC2) return false;
  const auto next = static_cast<unsigned char>(text[k + 1]);
  return next >= 0x80 && next <= 0x9F;
}

namespace {

// Appends Shift-JIS or other non-UTF-8 text to *out with the UTF-8 forms
// of C1 controls escaped, and C0 controls and DEL too when c0_too.
void AppendEscaped(std::string* out, std::string_view text, bool c0_too, bool keep_line_ends,
                   const char* hex) {
  // Most text holds nothing to escape (a C1 control's UTF-8 form starts
  // with 0xC2): it is taken whole.
  bool plain = true;
  for (const char ch : text) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == 0xC2 || (c0_too && IsC0OrDel(b, keep_line_ends))) {
      plain = false;
      break;
    }
  }
  if (plain) {
    out->append(text);
    return;
  }
  out->reserve(out->size() + text.size());
  for (size_t k = 0; k < text.size(); ++k) {
    const auto b = static_cast<unsigned char>(text[k]);
    if (IsUtf8C1At(text, k)) {
      Escape(out, b, hex);
      Escape(out, static_cast<unsigned char>(text[++k]), hex);
    } else if (c0_too && IsC0OrDel(b, keep_line_ends)) {
      Escape(out, b, hex);
    } else {
      *out += text[k];
    }
  }
}

std::string EscapeBytes(std::string_view text, bool c0_too, bool keep_line_ends, const char* hex) {
  std::string out;
  AppendEscaped(&out, text, c0_too, keep_line_ends, hex);
  return out;
}

}  // namespace

std::string TerminalSafeBytes(std::string_view text, bool keep_line_ends, const char* hex) {
  return EscapeBytes(text, true, keep_line_ends, hex);
}

std::string WithoutUtf8C1(std::string_view text, const char* hex) {
  return EscapeBytes(text, false, false, hex);
}

void AppendWithoutUtf8C1(std::string* out, std::string_view text, const char* hex) {
  AppendEscaped(out, text, false, false, hex);
}

}  // namespace pixo
