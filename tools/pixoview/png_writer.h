/// Writes PNG files through libpng: a decoded picture as a palette PNG at
/// its stored size (a 200-line picture keeps its 200 lines), and an RGB
/// picture given a row at a time. Each carries the viewer's mark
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

/// Fills the width * 3 bytes of row y, top to bottom.
using RowSource = std::function<void(int y, uint8_t* row)>;

/// An RGB PNG of width x height pixels whose rows come from rows.
bool WriteRgbPng(int width, int height, const RowSource& rows, FILE* file, std::string* error);

}  // namespace pixoview
