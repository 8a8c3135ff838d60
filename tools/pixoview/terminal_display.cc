#include "terminal_display.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "terminal_query.h"

extern char** environ;

namespace pixoview {

struct TerminalDisplay::Chafa {
  ChafaTermInfo* term = nullptr;
  ChafaPixelMode pixel_mode = CHAFA_PIXEL_MODE_SYMBOLS;
  ChafaCanvasMode canvas_mode = CHAFA_CANVAS_MODE_FGBG;
};

namespace {

ChafaPixelMode DetectedPixelMode(const ChafaTermInfo* term, int fd) {
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
    return CHAFA_PIXEL_MODE_ITERM2;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  // Many terminals with sixels are unknown to the database by name, or
  // share the name of one without them; they say so when asked.
  if (TerminalAnswersSixels(fd)) return CHAFA_PIXEL_MODE_SIXELS;
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaPixelMode PixelModeFor(Format format) {
  switch (format) {
    case Format::kSixels:
      return CHAFA_PIXEL_MODE_SIXELS;
    case Format::kKitty:
      return CHAFA_PIXEL_MODE_KITTY;
    case Format::kIterm:
      return CHAFA_PIXEL_MODE_ITERM2;
    default:
      return CHAFA_PIXEL_MODE_SYMBOLS;
  }
}

ChafaCanvasMode DetectedCanvasMode(const ChafaTermInfo* term) {
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    return CHAFA_CANVAS_MODE_INDEXED_256;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG;
}

ChafaCanvasMode CanvasModeFor(Colors colors) {
  switch (colors) {
    case Colors::k16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case Colors::k256:
      return CHAFA_CANVAS_MODE_INDEXED_256;
    case Colors::kFull:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
    default:
      return CHAFA_CANVAS_MODE_FGBG;
  }
}

}  // namespace

TerminalDisplay::TerminalDisplay(const DisplayOptions& options, int fd)
    : options_(options), fd_(fd), chafa_(new Chafa) {
  ChafaTermDb* db = chafa_term_db_get_default();
  chafa_->term = chafa_term_db_detect(db, environ);
  if (!chafa_->term) return;
  chafa_->pixel_mode = options.format == Format::kAuto ? DetectedPixelMode(chafa_->term, fd)
                                                       : PixelModeFor(options.format);
  chafa_->canvas_mode = options.colors == Colors::kAuto ? DetectedCanvasMode(chafa_->term)
                                                        : CanvasModeFor(options.colors);
  // What the options ask for, or the terminal's answer, is drawn even
  // where the database knows no sequence for it: the fallback knows them
  // all. Only the modes chosen above are used.
  ChafaTermInfo* fallback = chafa_term_db_get_fallback_info(db);
  if (fallback) {
    chafa_term_info_supplement(chafa_->term, fallback);
    chafa_term_info_unref(fallback);
  }
}

TerminalDisplay::~TerminalDisplay() {
  if (chafa_->term) chafa_term_info_unref(chafa_->term);
}

TerminalDisplay::Geometry TerminalDisplay::TerminalGeometry() const {
  Geometry g;
  winsize ws{};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    g.cols = ws.ws_col;
    g.rows = ws.ws_row;
    if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
      g.cell_width = ws.ws_xpixel / ws.ws_col;
      g.cell_height = ws.ws_ypixel / ws.ws_row;
    }
  }
  return g;
}

bool TerminalDisplay::Show(const Image& image, FILE* out, std::string* error) {
  if (image.width <= 0 || image.height <= 0) {
    *error = "the picture has no pixels";
    return false;
  }
  const Geometry g = TerminalGeometry();
  int bound_w = g.cols, bound_h = std::max(1, g.rows - kFreeLines);
  if (options_.cols > 0) {
    bound_w = options_.cols;
    bound_h = options_.rows;
  }

  // The picture as it was seen: 200-line pictures twice as tall, PI pixels
  // in their aspect ratio.
  const int shown_w = image.width * image.pixel_width;
  const int shown_h = image.height * image.pixel_height;
  int canvas_w = bound_w, canvas_h = bound_h;
  chafa_calc_canvas_geometry(shown_w, shown_h, &canvas_w, &canvas_h,
                             static_cast<gfloat>(g.cell_width) / static_cast<gfloat>(g.cell_height),
                             TRUE, FALSE);

  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb c = image.palette[image.pixels[i]];
    rgba[i * 4] = c.r;
    rgba[i * 4 + 1] = c.g;
    rgba[i * 4 + 2] = c.b;
    rgba[i * 4 + 3] = 0xFF;
  }
  return Draw(rgba.data(), true, image.width, image.height, std::clamp(canvas_w, 1, bound_w),
              std::clamp(canvas_h, 1, bound_h), g, out, error);
}

bool TerminalDisplay::ShowBitmap(const RgbBitmap& bitmap, int cols, int rows, FILE* out,
                                 std::string* error) {
  if (bitmap.width <= 0 || bitmap.height <= 0) {
    *error = "the picture has no pixels";
    return false;
  }
  return Draw(bitmap.rgb.data(), false, bitmap.width, bitmap.height, cols, rows, TerminalGeometry(),
              out, error);
}

bool TerminalDisplay::Draw(const uint8_t* pixels, bool rgba, int width, int height, int cols,
                           int rows, const Geometry& geometry, FILE* out, std::string* error) {
  if (!chafa_->term) {
    *error = "cannot tell what the terminal shows";
    return false;
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, cols, rows);
  chafa_canvas_config_set_cell_geometry(config, geometry.cell_width, geometry.cell_height);
  chafa_canvas_config_set_pixel_mode(config, chafa_->pixel_mode);
  chafa_canvas_config_set_canvas_mode(config, chafa_->canvas_mode);
  ChafaCanvas* canvas = chafa_canvas_new(config);
  if (!canvas) {
    chafa_canvas_config_unref(config);
    *error = "cannot draw the picture in the terminal";
    return false;
  }
  chafa_canvas_draw_all_pixels(canvas, rgba ? CHAFA_PIXEL_RGBA8_UNASSOCIATED : CHAFA_PIXEL_RGB8,
                               pixels, width, height, width * (rgba ? 4 : 3));
  GString* text = chafa_canvas_print(canvas, chafa_->term);
  bool ok = text != nullptr;
  if (ok) {
    ok = std::fwrite(text->str, 1, text->len, out) == text->len && std::fputc('\n', out) != EOF &&
         std::fflush(out) == 0;
    if (!ok) *error = "cannot write to the terminal";
    g_string_free(text, TRUE);
  } else {
    *error = "cannot draw the picture in the terminal";
  }
  chafa_canvas_unref(canvas);
  chafa_canvas_config_unref(config);
  return ok;
}

}  // namespace pixoview
