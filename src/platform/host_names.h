/// Name and text conversion between the DOS side (Shift-JIS) and the host
/// (UTF-8 names, the locale's encoding for everything else). Pure ASCII
/// needs no conversion and takes a fast path: most names are ASCII, and
/// lookups must stay cheap.
#pragma once

#include <string>
#include <string_view>

#include "platform/encoding.h"  // HostNameToSjis, SjisToHostName

namespace pixo {

/// True when the name of the process's locale (LC_ALL, else LC_CTYPE,
/// else LANG; the first that is set and not empty) says UTF-8, whether or
/// not that locale is installed.
bool LocaleIsUtf8();
/// The same test on given values (nullptr for unset).
bool LocaleNameIsUtf8(const char* lc_all, const char* lc_ctype, const char* lang);

/// Text of the locale's encoding as Shift-JIS; text that does not convert
/// is kept as it stands.
std::string LocaleToSjis(std::string_view text, bool utf8_locale);

/// Shift-JIS text in the locale's encoding; bytes that are no valid
/// Shift-JIS pass unchanged.
std::string SjisToLocale(std::string_view text, bool utf8_locale);

}  // namespace pixo
