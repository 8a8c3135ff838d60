/// Decodes one ZIP member with libarchive. libarchive is given that member
/// alone: its local header (with the sizes and CRC of the central directory,
/// so that a member whose sizes follow its data reads as well) and its
/// compressed data, straight from the archive file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "legacy.h"

namespace pkunzip {

/// Calls sink for each block of decoded data; false with *error for a
/// damaged member (or a sink that failed, its error kept).
bool DecodeMember(const std::string& path, const ZipMember& member,
                  const std::function<bool(const void*, size_t, std::string*)>& sink,
                  std::string* error);

/// The UTF-8 name of member's Unicode path field (0x7075), when it has one
/// that belongs to its stored name.
std::optional<std::string> UnicodePathName(const std::string& path, const ZipMember& member);

}  // namespace pkunzip
