// Feeds arbitrary bytes to the MAG decoder: it must refuse or decode them
// without reading out of bounds or allocating past its limits.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "decode_image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pixoview::Image image;
  std::string error;
  if (pixoview::DecodeMag(std::span(data, size), &image, &error)) {
    for (uint8_t px : image.pixels)
      if (px >= image.colors) __builtin_trap();
  }
  return 0;
}
