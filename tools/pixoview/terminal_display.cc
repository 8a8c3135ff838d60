#include "terminal_display.h"

#include <chafa.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

extern char** environ;

namespace pixoview {

namespace {

ChafaPixelMode PixelModeFor(const ChafaTermInfo* term) {
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return CHAFA_PIXEL_MODE_KITTY;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_ITERM2_IMAGE))
    return CHAFA_PIXEL_MODE_ITERM2;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_BEGIN_SIXELS)) return CHAFA_PIXEL_MODE_SIXELS;
  return CHAFA_PIXEL_MODE_SYMBOLS;
}

ChafaCanvasMode CanvasModeFor(const ChafaTermInfo* term) {
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_DIRECT))
    return CHAFA_CANVAS_MODE_TRUECOLOR;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_256))
    return CHAFA_CANVAS_MODE_INDEXED_256;
  if (chafa_term_info_have_seq(term, CHAFA_TERM_SEQ_SET_COLOR_FGBG_16))
    return CHAFA_CANVAS_MODE_INDEXED_16;
  return CHAFA_CANVAS_MODE_FGBG;
}

}  // namespace

bool ShowInTerminal(const Image& image, int fd, FILE* out, std::string* error) {
  winsize ws{};
  int cols = 80, rows = 24, cell_w = 10, cell_h = 20;
  if (ioctl(fd, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    cols = ws.ws_col;
    rows = ws.ws_row;
    if (ws.ws_xpixel >= ws.ws_col && ws.ws_ypixel >= ws.ws_row) {
      cell_w = ws.ws_xpixel / ws.ws_col;
      cell_h = ws.ws_ypixel / ws.ws_row;
    }
  }
  const int canvas_rows = std::max(1, rows - kFreeLines);
  if (image.width <= 0 || image.height <= 0) {
    *error = "the picture has no pixels";
    return false;
  }

  ChafaTermInfo* term = chafa_term_db_detect(chafa_term_db_get_default(), environ);
  if (term == nullptr) {
    *error = "cannot tell what the terminal shows";
    return false;
  }
  const ChafaPixelMode pixel_mode = PixelModeFor(term);

  // The picture as it was seen: 200-line pictures twice as tall, PI pixels
  // in their aspect ratio.
  const int shown_w = image.width * image.pixel_width;
  const int shown_h = image.height * image.pixel_height;
  int canvas_w = cols, canvas_h = canvas_rows;
  chafa_calc_canvas_geometry(shown_w, shown_h, &canvas_w, &canvas_h,
                             static_cast<gfloat>(cell_w) / static_cast<gfloat>(cell_h), TRUE,
                             FALSE);

  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, std::max(1, canvas_w), std::max(1, canvas_h));
  chafa_canvas_config_set_cell_geometry(config, cell_w, cell_h);
  chafa_canvas_config_set_pixel_mode(config, pixel_mode);
  chafa_canvas_config_set_canvas_mode(config, CanvasModeFor(term));
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_config_unref(config);
  if (canvas == nullptr) {
    chafa_term_info_unref(term);
    *error = "cannot draw the picture in the terminal";
    return false;
  }

  std::vector<uint8_t> rgba(static_cast<size_t>(image.width) * image.height * 4);
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    const Rgb c = image.palette[image.pixels[i]];
    rgba[i * 4] = c.r;
    rgba[i * 4 + 1] = c.g;
    rgba[i * 4 + 2] = c.b;
    rgba[i * 4 + 3] = 0xFF;
  }
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_RGBA8_UNASSOCIATED, rgba.data(), image.width,
                               image.height, image.width * 4);
  GString* text = chafa_canvas_print(canvas, term);
  const bool ok = text != nullptr && std::fwrite(text->str, 1, text->len, out) == text->len &&
                  std::fputc('\n', out) != EOF && std::fflush(out) == 0;
  if (!ok)
    *error = text ? "cannot write to the terminal" : "cannot draw the picture in the terminal";

  if (text) g_string_free(text, TRUE);
  chafa_canvas_unref(canvas);
  chafa_term_info_unref(term);
  return ok;
}

}  // namespace pixoview
