#include "platform/host_names.h"

#include <langinfo.h>

#include <clocale>
#include <cstring>

#include "platform/encoding.h"

namespace pixo {

namespace {

bool IsAscii(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool HostNameToSjis(std::string_view host, std::string* sjis) {
  if (IsAscii(host)) {
    sjis->assign(host);
    return true;
  }
  return Utf8ToSjis(host, sjis);
}

bool SjisToHostName(std::string_view sjis, std::string* host) {
  if (IsAscii(sjis)) {
    host->assign(sjis);
    return true;
  }
  return SjisToUtf8(sjis, host);
}

bool LocaleIsUtf8() {
  // Ask the environment's locale without keeping it: the rest of the
  // process works in the C locale.
  const char* saved = std::setlocale(LC_CTYPE, nullptr);
  std::string keep = saved ? saved : "C";
  bool utf8 = false;
  if (std::setlocale(LC_CTYPE, "")) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
  }
  std::setlocale(LC_CTYPE, keep.c_str());
  return utf8;
}

std::string LocaleToSjis(std::string_view text, bool utf8_locale) {
  if (!utf8_locale || IsAscii(text)) return std::string(text);
  std::string out;
  if (Utf8ToSjis(text, &out)) return out;
  return std::string(text);
}

std::string SjisToLocale(std::string_view text, bool utf8_locale) {
  if (!utf8_locale || IsAscii(text)) return std::string(text);
  return SjisToUtf8Lenient(text);
}

}  // namespace pixo
