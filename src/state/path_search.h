/// Walking the PATH list, for the archiver and viewer program searches.
#pragma once

#include "platform/text.h"

namespace pixo {

/// Takes the next directory from path_list: the part before the first `;`
/// with `\` appended (not when it already ends in `\`; an empty part gives
/// the empty prefix, the current directory), and removes that part and its
/// `;`. When path_list holds no `;`, the result is the empty prefix and
/// path_list does not change.
Text255 NextPathDir(Text255& path_list);

/// The directories a program search tries, in order: every directory of
/// PATH (the last one too when no `;` follows it), then the current
/// directory (the empty prefix). A PATH that ends with `;` gives the same
/// attempts as one without it.
struct ProgramSearch {
  Text255 path_list;
  bool finished = false;
};

void StartProgramSearch(ProgramSearch& search, const Text255& path);
/// Gives the next directory prefix to try; false when none is left.
bool NextSearchDir(ProgramSearch& search, Text255* prefix);

}  // namespace pixo
