/// A sheet on the terminal: rows of tiles, each row drawn as one picture
/// through the terminal display (symbols, sixels, kitty or iTerm2), with
/// the names and authors as text lines under it, a page at a time when the
/// sheet is taller than the screen.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "sheet_tiles.h"
#include "summary.h"
#include "terminal_display.h"

namespace pixoview {

/// Cells a tile takes across when --columns does not say (one of them the
/// gap between tiles).
inline constexpr int kTileCells = 20;

struct TerminalSheetLayout {
  int columns = 1;        // tiles in a row
  int tile_cols = 2;      // cells a tile takes across, the gap included
  int image_rows = 1;     // cell rows of a thumbnail
  int rows_per_page = 1;  // rows of tiles on one page
  Extent box;             // the thumbnail box in pixels

  /// The layout for a sheet within width x height cells of cell_width x
  /// cell_height pixels; columns 0 fits as many tiles of kTileCells as the
  /// width holds.
  static TerminalSheetLayout For(int width, int height, int cell_width, int cell_height,
                                 int columns);
};

struct TerminalSheetOptions {
  int columns = 0;   // 0: from the width
  bool all = false;  // no pages
  TextOutput form = TextOutput::kUtf8;
};

/// Shows the tiles of maker (made with layout.box) in rows; report is
/// called with each tile. keys is the terminal to ask for a key between
/// pages (-1: none, no pages). False with *error set when the terminal
/// cannot be written; true when the user ends the sheet at a page.
bool ShowSheetOnTerminal(TileMaker& maker, const TerminalSheetLayout& layout,
                         TerminalDisplay& display, const TerminalSheetOptions& options, int keys,
                         const std::function<void(const Tile&)>& report, FILE* out,
                         std::string* error);

/// Text in the output form cut to at most width columns of a terminal
/// (wide characters take two; no character is split) and padded with
/// blanks to width; a cut text ends with "~".
std::string FitToColumns(const std::string& text, int width, TextOutput form);

}  // namespace pixoview
