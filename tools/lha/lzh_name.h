/// The stored name of an LZH entry, as the archive holds it.
///
/// liblhasa hands out names already processed for Unix: a 0x5C byte
/// becomes '/', even as the second byte of a Shift-JIS character, and an
/// all-capitals MS-DOS name is put in lower case, second bytes included.
/// liblhasa also takes every 0x5C byte for a separator and merges doubled
/// ones, so `表\表.MAG` would lose its directory separator. This rebuilds
/// the path from the name the header stores (header levels 0 to 2): only a
/// single-byte separator separates, double-byte characters keep their
/// bytes, ASCII letters are lowered where liblhasa lowered them.
#pragma once

#include <lhasa.h>

#include <string>

namespace lha {

/// The entry's path with '/' separators and its characters intact.
std::string StoredName(const LHAFileHeader& header);

}  // namespace lha
