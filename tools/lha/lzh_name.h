/// The stored name of an LZH entry, as the archive holds it.
///
/// liblhasa hands out names already processed for Unix: a 0x5C byte
/// becomes '/', even as the second byte of a Shift-JIS character, and an
/// all-capitals MS-DOS name is put in lower case, second bytes included.
/// This undoes what that does to Shift-JIS characters (from the name the
/// header stores, for header levels 0 to 2), keeping the lower
/// case of the ASCII letters.
#pragma once

#include <lhasa.h>

#include <string>

namespace lha {

/// The entry's path with '/' separators and its characters intact.
std::string StoredName(const LHAFileHeader& header);

}  // namespace lha
