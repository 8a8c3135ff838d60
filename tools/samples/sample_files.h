/// The bytes of one sample image: a MAG or PI picture from the viewer's
/// test encoders, or a FAR file that carries just the header fields pixo
/// reads. Authors are Shift-JIS bytes.
#pragma once

#include <string>

namespace samples {

/// A 32x16 16-colour MAG picture; seed varies the pattern and palette.
std::string MagImage(const std::string& author, const std::string& comment, int seed);

/// A 32x16 16-colour PI picture whose comment begins with the author tag
/// "PiUser:" followed by author; with with_tag false the comment has no tag.
std::string PiImage(const std::string& author, bool with_tag, const std::string& comment, int seed);

/// A FAR file: the "FALDTA " tag, the author field from byte 9, a comment
/// and filler, 256 bytes in all.
std::string FarImage(const std::string& author, const std::string& comment);

}  // namespace samples
