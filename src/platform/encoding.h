/// Conversion between the DOS side's Shift-JIS (code page 932) and the
/// host's UTF-8, for the host layer and the companion programs.
#pragma once

#include <string>
#include <string_view>

namespace pixo {

/// Converts Shift-JIS bytes to UTF-8. Returns false (and leaves *out with
/// what converted before the fault) when the bytes are no valid Shift-JIS.
bool SjisToUtf8(std::string_view sjis, std::string* out);

/// Converts UTF-8 to Shift-JIS; false when a character has no Shift-JIS form
/// or the bytes are no valid UTF-8.
bool Utf8ToSjis(std::string_view utf8, std::string* out);

/// Shift-JIS to UTF-8 for display: bytes that are no valid Shift-JIS pass
/// unchanged, so nothing is lost on the way to the terminal.
std::string SjisToUtf8Lenient(std::string_view sjis);

/// True when every byte is ASCII (below 0x80): the same in every encoding.
bool IsAsciiText(std::string_view s);

/// Names: pure ASCII needs no conversion and takes a fast path, since
/// most names are ASCII and lookups must stay cheap.
/// A host name (UTF-8) in Shift-JIS; false when it has no Shift-JIS form.
bool HostNameToSjis(std::string_view host, std::string* sjis);

/// A Shift-JIS name as a host name (UTF-8); false when the bytes are no
/// valid Shift-JIS.
bool SjisToHostName(std::string_view sjis, std::string* host);

}  // namespace pixo
