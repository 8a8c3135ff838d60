/// Writes a decoded picture as a palette PNG through libpng, at its stored
/// size (a 200-line picture keeps its 200 lines).
#pragma once

#include <string>

#include "image.h"

namespace pixoview {

/// False with *error set when the file cannot be written.
bool WritePng(const Image& image, const std::string& path, std::string* error);

}  // namespace pixoview
