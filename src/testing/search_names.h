/// The names a directory search gives, for tests of any Dos.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace pixo {

/// Every name the search gives, in the order it gives them.
inline std::vector<std::string> SearchNames(Dos& dos, std::string_view pattern, uint8_t mask) {
  std::vector<std::string> names;
  DosSearchHit hit;
  for (int code = dos.FindFirst(pattern, mask, &hit); code == kDosOk; code = dos.FindNext(&hit)) {
    names.emplace_back(hit.name.View());
  }
  return names;
}

}  // namespace pixo
