#include "state/path_search.h"

#include "platform/dos_path.h"

namespace pixo {

namespace {

// A closing 0x5C that is the second byte of a double-byte character
// (C:\表) is no separator: such a directory still gets its `\`.
Text255 AsDirPrefix(std::string_view part) {
  Text255 prefix(part);
  if (prefix.Empty()) return prefix;
  if (!EndsWithSeparator(prefix.View())) prefix.Append('\\');
  return prefix;
}

}  // namespace

Text255 NextPathDir(Text255& path_list) {
  int semicolon = path_list.Pos(';');
  if (semicolon == 0) return Text255();
  Text255 prefix = AsDirPrefix(path_list.Sub(1, semicolon - 1));
  path_list.Delete(1, semicolon);
  return prefix;
}

void StartProgramSearch(ProgramSearch& search, const Text255& path) {
  search.path_list = path;
  search.finished = false;
}

bool NextSearchDir(ProgramSearch& search, Text255* prefix) {
  if (search.finished) return false;
  if (search.path_list.Pos(';') != 0) {
    *prefix = NextPathDir(search.path_list);
  } else if (!search.path_list.Empty()) {
    // The last directory, which no ';' follows.
    *prefix = AsDirPrefix(search.path_list.View());
    search.path_list.Clear();
  } else {
    prefix->Clear();  // the current directory ends every search
    search.finished = true;
  }
  return true;
}

}  // namespace pixo
