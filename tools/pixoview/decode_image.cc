#include "decode_image.h"

#include <cstring>

namespace pixoview {

bool DecodeImage(std::span<const uint8_t> file, Image* out, std::string* error) {
  if (file.size() >= 6 && std::memcmp(file.data(), "MAKI02", 6) == 0)
    return DecodeMag(file, out, error);
  if (file.size() >= 2 && file[0] == 'P' && file[1] == 'i') return DecodePi(file, out, error);
  // FAR pictures are filed like the others, but the viewer draws none.
  if (file.size() >= 6 && std::memcmp(file.data(), "FALDTA", 6) == 0) {
    *error = kFarImage;
    return false;
  }
  *error = "not a MAG or PI image";
  return false;
}

}  // namespace pixoview
