/// Decoding of the picture formats the viewer knows: MAG (MAKI02) and PI.
/// Each decoder checks every size and offset of the header against fixed
/// limits and against the bytes at hand before it allocates or reads, and
/// reports damaged input with a short English reason.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "image.h"

namespace pixoview {

/// Decodes a MAG (MAKI02) file. False with *error set when it is none or
/// is damaged.
bool DecodeMag(std::span<const uint8_t> file, Image* out, std::string* error);

/// Decodes a PI file. False with *error set when it is none or is damaged.
bool DecodePi(std::span<const uint8_t> file, Image* out, std::string* error);

/// The reason DecodeImage gives for a FAR picture ("FALDTA"), which has no
/// decoder here.
inline constexpr const char kFarImage[] = "a FAR image, which the viewer cannot draw";

/// Picks the decoder by the file's signature ("MAKI02" or "Pi").
bool DecodeImage(std::span<const uint8_t> file, Image* out, std::string* error);

}  // namespace pixoview
