/// The one line the viewer prints when standard output is no terminal:
/// format, size, colours, author and comment. Header text is converted from
/// Shift-JIS for the locale, and every control character is written as an
/// escape (\x1b), so nothing from a file reaches the terminal raw.
#pragma once

#include <string>
#include <string_view>

#include "image.h"

namespace pixoview {

/// How header text is turned into output text.
enum class TextOutput {
  kUtf8,      // converted to UTF-8
  kShiftJis,  // the file's bytes, the locale being Shift-JIS
  kAscii,     // bytes beyond ASCII escaped
};

/// The output form that the current locale (LC_CTYPE) asks for.
TextOutput TextOutputForLocale();

/// Header text made safe to print: converted, and control characters and
/// bytes that the output form cannot hold written as \xNN; a backslash and a
/// double quote get a backslash before them.
std::string ShowableText(std::string_view sjis, TextOutput form);

/// For example: MAG 640x400, 16 colours, author "TAMA", comment "cat".
std::string SummaryLine(const Image& image, TextOutput form);

}  // namespace pixoview
