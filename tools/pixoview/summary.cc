#include "summary.h"

#include <langinfo.h>

#include <cstdio>
#include <cstring>

#include "platform/encoding.h"
#include "platform/host_names.h"
#include "platform/sjis.h"
#include "platform/terminal_text.h"

namespace pixoview {

namespace {

void AppendEscaped(std::string* out, uint8_t byte) {
  char hex[5];
  std::snprintf(hex, sizeof hex, "\\x%02x", byte);
  *out += hex;
}

bool IsControl(uint32_t code) {
  return code < 0x20 || (code >= 0x7F && code <= 0x9F);
}

void AppendAscii(std::string* out, uint8_t c) {
  if (c == '\\' || c == '"') {
    *out += '\\';
    *out += static_cast<char>(c);
  } else if (IsControl(c) || c >= 0x80) {
    AppendEscaped(out, c);
  } else {
    *out += static_cast<char>(c);
  }
}

}  // namespace

TextOutput TextOutputForLocale() {
  // The locale's name decides UTF-8 even where the locale is not installed.
  if (pixo::LocaleIsUtf8()) return TextOutput::kUtf8;
  const char* codeset = nl_langinfo(CODESET);
  if (codeset == nullptr) return TextOutput::kAscii;
  if (std::strcmp(codeset, "UTF-8") == 0) return TextOutput::kUtf8;
  if (std::strstr(codeset, "SJIS") || std::strstr(codeset, "SHIFT_JIS") ||
      std::strstr(codeset, "CP932"))
    return TextOutput::kShiftJis;
  return TextOutput::kAscii;
}

std::string ShowableText(std::string_view sjis, TextOutput form) {
  std::string out;
  if (form == TextOutput::kUtf8) {
    const std::string utf8 = pixo::SjisToUtf8Lenient(sjis);
    const auto* s = reinterpret_cast<const uint8_t*>(utf8.data());
    size_t i = 0;
    while (i < utf8.size()) {
      uint32_t code;
      const size_t len = pixo::Utf8CharLength(std::string_view(utf8).substr(i), &code);
      if (len == 0) {
        AppendEscaped(&out, s[i++]);  // a byte that is no Shift-JIS and no UTF-8
      } else if (len == 1) {
        AppendAscii(&out, s[i++]);
      } else if (IsControl(code)) {
        for (size_t k = 0; k < len; ++k) AppendEscaped(&out, s[i + k]);
        i += len;
      } else {
        out.append(utf8, i, len);
        i += len;
      }
    }
    return out;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(sjis.data());
  for (size_t i = 0; i < sjis.size(); ++i) {
    const uint8_t c = s[i];
    const bool lead = pixo::IsSjisLeadByte(c);
    if (form == TextOutput::kShiftJis && lead && i + 1 < sjis.size() &&
        pixo::IsSjisTrailByte(s[i + 1])) {
      out += static_cast<char>(c);
      out += static_cast<char>(s[++i]);
    } else if (form == TextOutput::kShiftJis && c >= 0xA1 && c <= 0xDF) {
      out += static_cast<char>(c);  // half-width katakana
    } else {
      AppendAscii(&out, c);
    }
  }
  return out;
}

std::string SummaryLine(const Image& image, TextOutput form) {
  char shape[96];
  std::snprintf(shape, sizeof shape, "%s %dx%d%s, %d colours",
                image.format == ImageFormat::kMag ? "MAG" : "PI", image.width, image.height,
                image.lines_200 ? " (200-line)" : "", image.colors);
  std::string line = shape;
  line += ", author \"" + ShowableText(image.author, form) + "\"";
  line += ", comment \"" + ShowableText(image.comment, form) + "\"";
  return line;
}

}  // namespace pixoview
