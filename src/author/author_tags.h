/// The author tags of the MAG, PI and FAR headers and where each puts the
/// author text.
#pragma once

#include <string_view>

#include "platform/text.h"
#include "state/path_bounds.h"

namespace pixo {

/// Looks for "MAKI02", "PiUser:" and "FALDTA " in the header, in that
/// order; the first that occurs decides. Stores its raw author text (the
/// header bytes from the tag's start position on, at most 79) in *author
/// and returns true; returns false, leaving *author alone, when no tag
/// occurs.
bool FindAuthorText(std::string_view header, PathText* author);

}  // namespace pixo
