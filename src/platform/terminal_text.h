/// Text that is safe to show on a terminal: what comes from outside (file
/// names, headers, archive entries, settings) must not reach it as a
/// control sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pixo {

inline constexpr const char* kUpperHex = "0123456789ABCDEF";
inline constexpr const char* kLowerHex = "0123456789abcdef";

/// The length of the well-formed UTF-8 character at the start of s (no
/// overlong form, no surrogate, nothing past U+10FFFF), 0 when there is
/// none; its code point in *code.
size_t Utf8CharLength(std::string_view s, uint32_t* code);

/// UTF-8 text for a UTF-8 terminal: every C0 control, DEL, every C1 control
/// (U+0080 to U+009F) and every byte 0x80 to 0x9F that is no part of a
/// valid UTF-8 character (a terminal in 8-bit mode may take a lone 0x9B for
/// a control sequence) is shown as \xNN escapes, one per byte; everything
/// else as it stands. With
/// keep_line_ends the line feed stays (for whole lines of output; a name
/// shows it escaped). hex gives the sixteen digits.
std::string TerminalSafe(std::string_view text, bool keep_line_ends = false,
                         const char* hex = kUpperHex);

/// Whether text holds at k the UTF-8 form of a C1 control: C2 followed by
/// a byte 0x80 to 0x9F (C2 9B is CSI).
bool IsUtf8C1At(std::string_view text, size_t k);

/// The same for text in another encoding (Shift-JIS): C0 controls, DEL and
/// the UTF-8 forms of C1 controls are escaped. A lone byte 0x80 to 0x9F
/// stands, since it begins a double-byte character there; but the terminal
/// behind a non-UTF-8 locale is most often a UTF-8 one all the same, and
/// takes C2 9B for CSI. (Shift-JIS text gives that pair only where a
/// half-width katakana stands before a double-byte character; it is then
/// shown escaped too.)
std::string TerminalSafeBytes(std::string_view text, bool keep_line_ends = false,
                              const char* hex = kUpperHex);

/// Only the UTF-8 forms of C1 controls escaped: for the program's own
/// output in a non-UTF-8 locale, whose control bytes are its own.
std::string WithoutUtf8C1(std::string_view text, const char* hex = kUpperHex);
/// WithoutUtf8C1(text), appended to *out: what goes out with every line
/// of standard output builds no string of its own.
void AppendWithoutUtf8C1(std::string* out, std::string_view text, const char* hex = kUpperHex);

}  // namespace pixo
