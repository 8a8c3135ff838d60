#include "entry_name.h"

#include <cstdint>

#include "platform/encoding.h"
#include "platform/sjis.h"

namespace archive_common {

namespace {

bool IsSeparator(char c) {
  return c == '/' || c == '\\' || c == ':';
}

// Splits at every single-byte separator. In Shift-JIS a lead byte and the
// byte after it form one character, so a 0x5C second byte stays in the name.
template <typename Visit>
void ForEachComponent(std::string_view s, bool utf8, Visit visit) {
  size_t start = 0;
  auto cut = [&](size_t at) {
    visit(s.substr(start, at - start), /*last=*/false);
    start = at + 1;
  };
  if (utf8) {
    // The bytes of a multi-byte UTF-8 character are all 0x80 or above.
    for (size_t k = 0; k < s.size(); ++k) {
      if (IsSeparator(s[k])) cut(k);
    }
  } else {
    for (pixo::SjisChar c : pixo::SjisChars(s)) {
      if (!c.IsDoubleByte() && IsSeparator(static_cast<char>(c.first))) cut(c.pos);
    }
  }
  visit(s.substr(start), /*last=*/true);
}

}  // namespace

EntryName FlatEntryName(std::string_view stored, bool utf8) {
  EntryName result;
  std::string_view last;
  bool first = true;
  ForEachComponent(stored, utf8, [&](std::string_view part, bool is_last) {
    // A leading separator (absolute path), a drive ("C:") or a ".." would
    // lead out of the destination if the path were used.
    if (!is_last && (first && part.empty())) result.stored_path_leaves = true;
    if (part == "..") result.stored_path_leaves = true;
    first = false;
    if (is_last) last = part;
  });
  if (stored.find(':') != std::string_view::npos) result.stored_path_leaves = true;

  std::string name = utf8 ? std::string(last) : pixo::SjisToUtf8Lenient(last);
  // Bytes that are no Shift-JIS pass unchanged; should a '/' survive that
  // way (a lead byte before it), it still must not reach the host as a path.
  size_t slash = name.find_last_of('/');
  if (slash != std::string::npos) name.erase(0, slash + 1);

  if (name.empty()) {
    result.problem = "no file name";
  } else if (name == "." || name == "..") {
    result.problem = "name is not a file name";
  } else if (name.find('\0') != std::string::npos) {
    result.problem = "name holds a NUL byte";
  } else {
    result.usable = true;
    result.host_name = std::move(name);
  }
  return result;
}

std::string ShownName(std::string_view stored, bool utf8) {
  return utf8 ? std::string(stored) : pixo::SjisToUtf8Lenient(stored);
}

}  // namespace archive_common
