/// The host file name under which an archive entry is extracted: always a
/// single name inside the destination, never a path.
///
/// The archivers extract flat. The stored path's directory part is dropped
/// (a Shift-JIS character whose second byte is 0x5C is one character, not a
/// separator), the name is converted from Shift-JIS to UTF-8 for the host,
/// and names that cannot be a file of their own ("", ".", "..") are refused.
#pragma once

#include <string>
#include <string_view>

namespace archive_common {

struct EntryName {
  bool usable = false;              // false: the entry must not be extracted
  std::string host_name;            // UTF-8 (or the bytes as stored), no '/'
  bool stored_path_leaves = false;  // the stored path was absolute, had a drive or ".."
  std::string problem;              // why the name is not usable
};

/// The name an entry stored as `stored` gets in the destination. `utf8`
/// says that the stored bytes are UTF-8 already (ZIP's flag); otherwise they
/// are Shift-JIS, and bytes that do not convert are kept as they are.
EntryName FlatEntryName(std::string_view stored, bool utf8);

/// The stored name for messages: UTF-8 where it converts, raw bytes elsewhere.
std::string ShownName(std::string_view stored, bool utf8);

}  // namespace archive_common
