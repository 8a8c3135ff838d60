#include "config/def_reader.h"

namespace pixo {

namespace {

constexpr uint8_t kCr = 0x0D;
constexpr uint8_t kLf = 0x0A;
constexpr uint8_t kEndOfText = 0x1A;

// The next byte without taking it: -1 at the end of the file.
int PeekByte(DefReader& r, int* byte) {
  *byte = -1;
  if (r.ended) return kDosOk;
  if (r.next >= r.filled) {
    uint16_t done = 0;
    int code = r.dos->Read(r.handle, r.buffer, sizeof r.buffer, &done);
    if (code != kDosOk) return code;
    r.filled = done;
    r.next = 0;
    if (done == 0) {
      r.ended = true;
      return kDosOk;
    }
  }
  uint8_t b = r.buffer[r.next];
  if (b == kEndOfText) {
    r.ended = true;  // nothing behind it is ever read
    return kDosOk;
  }
  *byte = b;
  return kDosOk;
}

}  // namespace

int OpenDefReader(DefReader& reader, Dos& dos, std::string_view path) {
  reader = DefReader();
  reader.dos = &dos;
  return dos.OpenRead(path, &reader.handle);
}

int ReadDefLineBytes(DefReader& reader, char* bytes, size_t capacity, size_t* length) {
  *length = 0;
  ++reader.lines_read;
  for (;;) {
    int byte = 0;
    int code = PeekByte(reader, &byte);
    if (code != kDosOk) return code;
    if (byte < 0) return kDosOk;
    ++reader.next;
    if (byte == kLf) return kDosOk;
    if (byte == kCr) {
      code = PeekByte(reader, &byte);
      if (code != kDosOk) return code;
      if (byte == kLf) ++reader.next;
      return kDosOk;
    }
    if (*length < capacity) bytes[(*length)++] = static_cast<char>(byte);
  }
}

int ReadDefLine(DefReader& reader, Text255* line) {
  char bytes[kMaxText];
  size_t length = 0;
  int code = ReadDefLineBytes(reader, bytes, sizeof bytes, &length);
  *line = std::string_view(bytes, length);
  return code;
}

int DefReaderAtEnd(DefReader& reader, bool* at_end) {
  int byte = 0;
  int code = PeekByte(reader, &byte);
  *at_end = byte < 0;
  return code;
}

int CloseDefReader(DefReader& reader) {
  int code = reader.dos->Close(reader.handle);
  reader.handle = -1;
  return code;
}

}  // namespace pixo
