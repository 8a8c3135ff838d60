// The archivers' entry names on arbitrary bytes: a usable name is one
// plain host file name, never a path and never "", "." or "..". The first
// input byte says whether the stored name is flagged UTF-8.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "entry_name.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  bool utf8 = data[0] & 1;
  std::string_view stored(reinterpret_cast<const char*>(data + 1), size - 1);
  archive_common::EntryName name = archive_common::FlatEntryName(stored, utf8);
  if (name.usable) {
    const std::string& h = name.host_name;
    if (h.empty() || h == "." || h == ".." || h.find('/') != std::string::npos ||
        h.find('\0') != std::string::npos)
      __builtin_trap();
  }
  archive_common::ShownName(stored, utf8);
  return 0;
}
