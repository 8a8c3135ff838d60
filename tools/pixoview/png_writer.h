/// Writes PNG files through libpng: a decoded picture as a palette PNG at
/// its stored size (a 200-line picture keeps its 200 lines), and an RGB
/// picture given a band of rows at a time. Each carries the viewer's mark
/// (png_target.h), so that a later run may replace it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "image.h"

namespace pixoview {

/// False with *error set when the file cannot be written.
bool WritePng(const Image& image, FILE* file, std::string* error);

/// Fills count rows from row first on, width * 3 bytes a row.
using BandSource = std::function<void(int first, int count, uint8_t* pixels)>;

/// An RGB PNG of width x height pixels whose rows come from bands, at most
/// band_height rows at a time, top to bottom. The bands are compressed on
/// several threads (png_image_data.h).
bool WriteRgbPng(int width, int height, int band_height, const BandSource& bands, FILE* file,
                 std::string* error);

}  // namespace pixoview
