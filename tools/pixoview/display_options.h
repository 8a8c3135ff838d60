/// How the viewer draws on a terminal: the options that choose it, and
/// what the terminal says about itself.
#pragma once

#include <string>
#include <string_view>

namespace pixoview {

/// What the picture is drawn with.
enum class Format { kAuto, kSymbols, kSixels, kKitty, kIterm };

/// How many colours the symbols use.
enum class Colors { kAuto, kNone, k16, k256, kFull };

struct DisplayOptions {
  Format format = Format::kAuto;
  Colors colors = Colors::kAuto;
  int cols = 0;  // the bound of the picture in cells; 0: from the terminal
  int rows = 0;
};

/// The largest --size in either direction.
inline constexpr int kMaxCells = 1000;

/// The value of --format: symbols, sixels, kitty or iterm.
bool ParseFormat(std::string_view text, Format* format);

/// The value of --colors: none, 16, 256 or full.
bool ParseColors(std::string_view text, Colors* colors);

/// The value of --size: COLSxROWS, each 1 to kMaxCells.
bool ParseSize(std::string_view text, int* cols, int* rows);

/// True when the answer to a primary device-attributes query (ESC [ c),
/// CSI ? Ps ; ... c, lists attribute 4, sixel graphics.
bool AttributesListSixels(std::string_view answer);

/// True when the environment asks for no escapes: TERM=dumb, or NO_COLOR
/// set to anything but the empty text.
bool PlainTextWanted(const char* term, const char* no_color);

}  // namespace pixoview
