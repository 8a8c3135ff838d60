#include "platform/host_names.h"

#include <cstdlib>

#include "platform/encoding.h"
#include "platform/sjis.h"

namespace pixo {

bool LocaleNameIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang) {
  const char* name = nullptr;
  for (const char* v : {lc_all, lc_ctype, lang}) {
    if (v && *v) {
      name = v;
      break;
    }
  }
  if (!name) return false;
  // The codeset is what follows the dot, up to a modifier: "en_US.UTF-8",
  // "ja_JP.utf8@euro"; a name may also be the codeset alone ("UTF-8").
  std::string_view n(name);
  size_t dot = n.find('.');
  std::string_view codeset = dot == std::string_view::npos ? n : n.substr(dot + 1);
  codeset = codeset.substr(0, codeset.find('@'));
  std::string folded;
  for (char c : codeset) {
    if (c == '-' || c == '_') continue;
    folded += AsciiLower(c);
  }
  return folded == "utf8";
}

bool LocaleIsUtf8() {
  // The names decide, as the C library would read them, whether or not
  // the locale is installed on this machine: containers often lack it.
  return LocaleNameIsUtf8(std::getenv("LC_ALL"), std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

std::string LocaleToSjis(std::string_view text, bool utf8_locale) {
  if (!utf8_locale || IsAsciiText(text)) return std::string(text);
  std::string out;
  if (Utf8ToSjis(text, &out)) return out;
  return std::string(text);
}

std::string SjisToLocale(std::string_view text, bool utf8_locale) {
  if (!utf8_locale || IsAsciiText(text)) return std::string(text);
  return SjisToUtf8Lenient(text);
}

}  // namespace pixo
