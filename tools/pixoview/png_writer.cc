#include "png_writer.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "png_image_data.h"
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
  const png_const_bytep* all_rows = nullptr;  // null: only the chunks before the data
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
  if (c.all_rows == nullptr) return true;
  png_write_rows(png, const_cast<png_bytepp>(c.all_rows), c.height);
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

bool WriteRgbPng(int width, int height, int band_height, const BandSource& bands, FILE* file,
                 std::string* error) {
  PngContent content;
  content.width = width;
  content.height = height;
  content.color_type = PNG_COLOR_TYPE_RGB;
  if (!Write(content, file, error)) return false;
  // The chunks after the header, framed here: libpng would compress the
  // data itself, in one thread.
  const auto chunk = [file](const char* type, const std::vector<uint8_t>& data) {
    const uint32_t length = static_cast<uint32_t>(data.size());
    const uint8_t head[8] = {static_cast<uint8_t>(length >> 24), static_cast<uint8_t>(length >> 16),
                             static_cast<uint8_t>(length >> 8),  static_cast<uint8_t>(length),
                             static_cast<uint8_t>(type[0]),      static_cast<uint8_t>(type[1]),
                             static_cast<uint8_t>(type[2]),      static_cast<uint8_t>(type[3])};
    uLong crc = crc32(0, head + 4, 4);
    // (zlib takes an empty buffer for a request of the initial value)
    if (!data.empty()) crc = crc32(crc, data.data(), static_cast<uInt>(data.size()));
    const uint8_t tail[4] = {static_cast<uint8_t>(crc >> 24), static_cast<uint8_t>(crc >> 16),
                             static_cast<uint8_t>(crc >> 8), static_cast<uint8_t>(crc)};
    return std::fwrite(head, 1, 8, file) == 8 &&
           (data.empty() || std::fwrite(data.data(), 1, data.size(), file) == data.size()) &&
           std::fwrite(tail, 1, 4, file) == 4;
  };
  const size_t row_bytes = static_cast<size_t>(width) * 3;
  PngImageData data(row_bytes,
                    [&](const std::vector<uint8_t>& bytes) { return chunk("IDAT", bytes); });
  bool ok = true;
  for (int first = 0; first < height && ok; first += band_height) {
    const int count = std::min(band_height, height - first);
    std::vector<uint8_t> rows(row_bytes * count);
    bands(first, count, rows.data());
    ok = data.Add(std::move(rows));
  }
  ok = ok && data.Finish() && chunk("IEND", {});
  if (!ok) *error = std::strerror(errno);
  return ok;
}

}  // namespace pixoview
