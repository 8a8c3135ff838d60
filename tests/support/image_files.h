/// Image files as pixo reads them, for the tests and the sample collection:
/// a MAG or PI header that names an author, laid out as a test needs it;
/// a 128-byte header with a tag and a text at chosen places; and the whole
/// sample pictures (MAG and PI from the encoders of pictures.h, FAR with
/// just the fields pixo reads). Authors are Shift-JIS bytes.
#pragma once

#include <cstddef>
#include <string>

namespace test_support {

/// What follows the author in an image made by MagWithAuthor or
/// PiWithAuthor.
struct ImageLayout {
  bool end_mark = true;  // the end-of-text byte right after the author
  char pad = '\0';       // what fills the header up to 128 bytes
  size_t size = 128;     // the whole file; less than 128 cuts the header
  char fill = '\0';      // the image data after the header
};

/// "MAKI02  PYTN " and the author: the author field right after the
/// machine code, where pixo reads it.
std::string MagWithAuthor(const std::string& author, const ImageLayout& layout = {});

/// "Pi", the end of the (empty) comment, and the author tag "PiUser:"
/// with the author.
std::string PiWithAuthor(const std::string& author, const ImageLayout& layout = {});

/// A 128-byte header of NUL bytes holding tag at the 1-based position
/// tag_pos and text (when not empty) at text_pos.
std::string HeaderWith(const std::string& tag, int tag_pos, const std::string& text, int text_pos);

/// A MAG header as encoders write it: tag, blanks, machine code, the author
/// field padded with blanks to 18 bytes, a comment and the end-of-text
/// byte; 128 bytes.
std::string EncoderMagHeader(const std::string& author, const std::string& comment);

/// A 32x16 16-colour MAG picture; seed varies the pattern and palette.
std::string MagImage(const std::string& author, const std::string& comment, int seed);

/// A 32x16 16-colour PI picture whose comment begins with the author tag
/// "PiUser:" followed by author; with with_tag false the comment has no tag.
std::string PiImage(const std::string& author, bool with_tag, const std::string& comment, int seed);

/// A FAR file: the "FALDTA " tag, the author field from byte 9, a comment
/// and filler, 256 bytes in all.
std::string FarImage(const std::string& author, const std::string& comment);

}  // namespace test_support
