/// Reading and decoding one picture file of the host.
#pragma once

#include <string>

#include "image.h"

namespace pixoview {

/// No MAG or PI picture of the largest size we accept comes near this.
inline constexpr long kMaxFileSize = 64 << 20;

/// Reads the file at path and decodes it; false, with the reason, when it
/// cannot be read or is no picture. The file is opened without waiting (a
/// FIFO or a device put in a picture's place does not block the viewer) and
/// must be a regular file.
bool LoadPicture(const std::string& path, Image* image, std::string* error);

}  // namespace pixoview
