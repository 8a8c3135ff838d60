#include "png_writer.h"

#include <png.h>

#include <csetjmp>
#include <vector>

#include "png_target.h"

namespace pixoview {

namespace {

struct PngFailure {
  std::string message;
};

void OnPngError(png_structp png, png_const_charp message) {
  static_cast<PngFailure*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// What a picture gives libpng: its header, its palette, and its rows all
// at once or one at a time.
struct PngContent {
  int width = 0;
  int height = 0;
  int color_type = PNG_COLOR_TYPE_PALETTE;
  const png_color* palette = nullptr;
  int palette_size = 0;
  const png_const_bytep* all_rows = nullptr;
  const RowSource* row_source = nullptr;
  uint8_t* row = nullptr;  // room for one row of row_source
};

void WriteMark(png_structp png, png_infop info) {
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = const_cast<png_charp>(kPngSoftwareKey);
  text.text = const_cast<png_charp>(kPngSoftware);
  png_set_text(png, info, &text, 1);
}

// Kept apart so that nothing that setjmp must preserve changes after it.
bool WriteAll(png_structp png, png_infop info, FILE* file, const PngContent& c) {
  if (setjmp(png_jmpbuf(png)) != 0) return false;
  png_init_io(png, file);
  png_set_IHDR(png, info, c.width, c.height, 8, c.color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (c.palette) png_set_PLTE(png, info, c.palette, c.palette_size);
  WriteMark(png, info);
  png_write_info(png, info);
  if (c.all_rows) {
    png_write_rows(png, const_cast<png_bytepp>(c.all_rows), c.height);
  } else {
    for (int y = 0; y < c.height; ++y) {
      (*c.row_source)(y, c.row);
      png_write_row(png, c.row);
    }
  }
  png_write_end(png, info);
  return true;
}

bool Write(const PngContent& content, FILE* file, std::string* error) {
  PngFailure failure;
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    *error = "out of memory";
    return false;
  }
  const bool ok = WriteAll(png, info, file, content);
  png_destroy_write_struct(&png, &info);
  if (!ok) *error = failure.message;
  return ok;
}

}  // namespace

bool WritePng(const Image& image, FILE* file, std::string* error) {
  std::vector<png_color> palette(image.colors);
  for (int i = 0; i < image.colors; ++i)
    palette[i] = png_color{image.palette[i].r, image.palette[i].g, image.palette[i].b};
  std::vector<png_const_bytep> rows(image.height);
  for (int y = 0; y < image.height; ++y)
    rows[y] = image.pixels.data() + static_cast<size_t>(y) * image.width;
  PngContent content;
  content.width = image.width;
  content.height = image.height;
  content.palette = palette.data();
  content.palette_size = image.colors;
  content.all_rows = rows.data();
  return Write(content, file, error);
}

bool WriteRgbPng(int width, int height, const RowSource& rows, FILE* file, std::string* error) {
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  PngContent content;
  content.width = width;
  content.height = height;
  content.color_type = PNG_COLOR_TYPE_RGB;
  content.row_source = &rows;
  content.row = row.data();
  return Write(content, file, error);
}

}  // namespace pixoview
