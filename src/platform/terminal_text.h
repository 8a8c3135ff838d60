/// Text that is safe to show on a terminal: what comes from outside (file
/// names, headers, archive entries, settings) must not reach it as a
/// control sequence.
#pragma once

#include <string>
#include <string_view>

namespace pixo {

/// The text with every C0 control byte but the line end, DEL, and every C1
/// control of UTF-8 (U+0080 to U+009F, the bytes C2 80 to C2 9F) shown as
/// \xNN escapes, one per byte; everything else as it stands. hex_digits
/// gives the sixteen digits to use ("0123456789ABCDEF" or lower case).
std::string TerminalSafe(std::string_view text, const char* hex_digits = "0123456789ABCDEF");

}  // namespace pixo
