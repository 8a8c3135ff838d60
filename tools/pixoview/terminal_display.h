/// Shows a decoded picture on the terminal of standard output through
/// libchafa: sixel, kitty or iTerm2 graphics where the terminal has them
/// (or the options ask for them), coloured symbols otherwise, sized so that
/// the last lines of the screen stay free for the prompt of the program
/// that called the viewer.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "display_options.h"
#include "image.h"
#include "thumbnail.h"

namespace pixoview {

/// Lines at the foot of the terminal that the picture leaves free.
inline constexpr int kFreeLines = 4;

/// What the terminal draws with: the options where they choose, otherwise
/// what the terminal database and the terminal's own answer say. Made once
/// for every picture of a run.
class TerminalDisplay {
 public:
  TerminalDisplay(const DisplayOptions& options, int fd);
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  /// Writes the picture to out, followed by a line end.
  bool Show(const Image& image, FILE* out, std::string* error);

  /// The terminal's size in cells and the size of a cell in pixels (80x24
  /// cells of 10x20 pixels where the terminal does not say).
  struct Geometry {
    int cols = 80;
    int rows = 24;
    int cell_width = 10;
    int cell_height = 20;
  };
  Geometry TerminalGeometry() const;

  /// Writes the bitmap to out drawn into exactly cols x rows cells,
  /// followed by a line end.
  bool ShowBitmap(const RgbBitmap& bitmap, int cols, int rows, FILE* out, std::string* error);

 private:
  struct Chafa;
  bool Draw(const uint8_t* pixels, bool rgba, int width, int height, int cols, int rows,
            const Geometry& geometry, FILE* out, std::string* error);
  DisplayOptions options_;
  int fd_;
  std::unique_ptr<Chafa> chafa_;
};

}  // namespace pixoview
