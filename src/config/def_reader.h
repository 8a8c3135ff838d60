/// The line reader of pixo.def: a DOS text file read line by line.
///
/// A line ends at CR LF, CR or LF, so files of every editor read alike.
/// The byte 0x1A ends the file wherever it stands. Only the first 255 bytes of a line are kept; the
/// rest of it is skipped. Reading at the end of the file gives an empty
/// line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/text.h"

namespace pixo {

struct DefReader {
  Dos* dos = nullptr;
  DosHandle handle = -1;
  uint8_t buffer[512] = {};
  uint16_t filled = 0;  // bytes in buffer
  uint16_t next = 0;    // next byte to hand out
  bool ended = false;   // the file's bytes, or a 0x1A, have been reached
  int lines_read = 0;   // lines handed out so far: the number of the last one
};

/// Opens path read-only; the DOS error code of the open.
int OpenDefReader(DefReader& reader, Dos& dos, std::string_view path);

/// Reads the next line into *line; the DOS error code of a failed read.
int ReadDefLine(DefReader& reader, Text255* line);

/// The same into bytes[0..capacity): *length bytes are kept, the rest of a
/// longer line is skipped.
int ReadDefLineBytes(DefReader& reader, char* bytes, size_t capacity, size_t* length);

/// The end-of-file test: *at_end is true when no byte is left before the
/// end of the file or a 0x1A. May read ahead; the DOS error code of a
/// failed read.
int DefReaderAtEnd(DefReader& reader, bool* at_end);

/// Closes the file; the DOS error code of the close.
int CloseDefReader(DefReader& reader);

}  // namespace pixo
