#include "sheet_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <vector>

#include "platform/sjis.h"
#include "platform/terminal_text.h"

namespace pixoview {

namespace {

// The columns of one character on a terminal: 2 for the wide forms of East
// Asian scripts, 1 for everything else that shows.
int CharColumns(uint32_t code) {
  const int w = wcwidth(static_cast<wchar_t>(code));
  return w < 0 ? 1 : w;
}

// Waits for one key on the terminal, its mode restored afterwards; false
// for q, Q, Escape or an end of input.
bool MoreWanted(int fd, FILE* out) {
  std::fputs("-- more: any key, q to end --", out);
  std::fflush(out);
  termios saved;
  const bool raw = tcgetattr(fd, &saved) == 0;
  if (raw) {
    termios t = saved;
    t.c_lflag &= ~(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    tcsetattr(fd, TCSANOW, &t);
  }
  char key = 'q';
  ssize_t n;
  do {
    n = read(fd, &key, 1);
  } while (n < 0 && errno == EINTR);
  if (raw) tcsetattr(fd, TCSANOW, &saved);
  std::fputs("\r\x1b[K", out);
  std::fflush(out);
  return n == 1 && key != 'q' && key != 'Q' && key != '\x1b';
}

}  // namespace

TerminalSheetLayout TerminalSheetLayout::For(int width, int height, int cell_width, int cell_height,
                                             int columns) {
  TerminalSheetLayout l;
  width = std::max(2, width);
  l.columns = columns > 0 ? columns : std::max(1, width / kTileCells);
  l.columns = std::min(l.columns, width / 2);
  l.tile_cols = width / l.columns;
  // A thumbnail box of 4:3 across the tile less its gap, in whole cells.
  const int image_cols = l.tile_cols - 1;
  l.image_rows = std::max(1, (image_cols * cell_width * 3 + cell_height * 2) / (cell_height * 4));
  // A row of tiles is its thumbnails and two lines of text; a page holds
  // at least one, however short the screen.
  l.image_rows = std::min(l.image_rows, std::max(1, height - 2));
  l.rows_per_page = std::max(1, height / (l.image_rows + 2));
  l.box = Extent{image_cols * cell_width, l.image_rows * cell_height};
  return l;
}

std::string FitToColumns(const std::string& text, int width, TextOutput form) {
  struct Char {
    size_t at, len;
    int cols;
  };
  std::vector<Char> chars;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    size_t len = 1;
    int cols = 1;
    if (form == TextOutput::kUtf8) {
      len = std::max<size_t>(1, pixo::Utf8CharLength(std::string_view(text).substr(i), &code));
      if (len > 1) cols = CharColumns(code);
    } else if (form == TextOutput::kShiftJis && pixo::IsSjisLeadByte(bytes[i]) &&
               i + 1 < text.size() && pixo::IsSjisTrailByte(bytes[i + 1])) {
      len = 2;
      cols = 2;
    }
    chars.push_back(Char{i, len, cols});
    i += len;
  }
  int total = 0;
  for (const Char& c : chars) total += c.cols;
  std::string out;
  int used = 0;
  if (total <= width) {
    out = text;
    used = total;
  } else {
    for (const Char& c : chars) {
      if (used + c.cols > width - 1) break;
      out.append(text, c.at, c.len);
      used += c.cols;
    }
    if (width >= 1) {
      out += '~';
      ++used;
    }
  }
  out.append(static_cast<size_t>(std::max(0, width - used)), ' ');
  return out;
}

bool ShowSheetOnTerminal(TileMaker& maker, const TerminalSheetLayout& layout,
                         TerminalDisplay& display, const TerminalSheetOptions& options, int keys,
                         const std::function<void(const Tile&)>& report, FILE* out,
                         std::string* error) {
  const TerminalDisplay::Geometry g = display.TerminalGeometry();
  const int label_cols = layout.tile_cols - 1;
  const size_t count = maker.Count();
  RgbBitmap band;
  band.width = layout.columns * layout.tile_cols * g.cell_width;
  band.height = layout.image_rows * g.cell_height;
  band.rgb.resize(static_cast<size_t>(band.width) * band.height * 3);
  int rows_on_page = 0;
  for (size_t first = 0; first < count; first += layout.columns) {
    if (rows_on_page == layout.rows_per_page) {
      if (!options.all && keys >= 0 && !MoreWanted(keys, out)) return true;
      rows_on_page = 0;
    }
    std::fill(band.rgb.begin(), band.rgb.end(), 0);
    std::string names, authors;
    for (size_t i = first; i < std::min(count, first + layout.columns); ++i) {
      const Tile tile = maker.Next();
      report(tile);
      const int x0 = static_cast<int>(i - first) * layout.tile_cols * g.cell_width;
      const RgbBitmap& t = tile.thumbnail;
      if (tile.shown) {
        const int tx = x0 + (layout.box.width - t.width) / 2;
        const int ty = (layout.box.height - t.height) / 2;
        for (int row = 0; row < t.height; ++row)
          std::memcpy(band.rgb.data() + (static_cast<size_t>(ty + row) * band.width + tx) * 3,
                      t.rgb.data() + static_cast<size_t>(row) * t.width * 3,
                      static_cast<size_t>(t.width) * 3);
      } else {
        for (int row = 0; row < layout.box.height; ++row)
          std::fill_n(band.rgb.data() + (static_cast<size_t>(row) * band.width + x0) * 3,
                      static_cast<size_t>(layout.box.width) * 3, uint8_t{72});
      }
      const std::string second = tile.shown ? ShowableText(tile.author, options.form) : tile.reason;
      names += FitToColumns(pixo::TerminalSafe(tile.name, false, pixo::kLowerHex), label_cols,
                            options.form) +
               " ";
      authors += FitToColumns(second, label_cols, options.form) + " ";
    }
    if (!display.ShowBitmap(band, layout.columns * layout.tile_cols, layout.image_rows, out, error))
      return false;
    while (!names.empty() && names.back() == ' ') names.pop_back();
    while (!authors.empty() && authors.back() == ' ') authors.pop_back();
    if (std::fprintf(out, "%s\n%s\n", names.c_str(), authors.c_str()) < 0 ||
        std::fflush(out) != 0) {
      *error = "cannot write to the terminal";
      return false;
    }
    ++rows_on_page;
  }
  return true;
}

}  // namespace pixoview
