/// RunOptions: what the command line asked of the run. StartUp fills it
/// once; afterwards the logic only reads it (RunState::options).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"
#include "state/path_bounds.h"

namespace pixo {

struct RunOptions {
  bool copy_companions = false;   // -a: a file's companions of the same name go with it
  bool filer_mode = false;        // -f: show each file and act on one key
  bool move = false;              // -m: erase the source once its copy is proven
  bool file_by_author = false;    // -n: the filer files by author instead of asking
  bool debug = false;             // -#: the debug file in the start directory
  bool quiet = false;             // -q: no line for a file that stays
  bool recursive = false;         // -r: a directory argument is the tree below it
  PathText author_filter;         // -s: only files of this author
  PathText etc_dir_name = "etc";  // -e: where files of no usable author go
  Text<128> destination;          // -d, or the start directory
  uint8_t dest_drive = 0;         // the destination's drive, 1 for A:
  int16_t start_number = 0;       // -c: the sweep starts at this file of the first pattern
  // The file arguments in their order (expanded DOS paths: patterns, files
  // or directories), and whether any was named.
  std::vector<PathText> file_arguments;
  bool named_a_file = false;
};

}  // namespace pixo
