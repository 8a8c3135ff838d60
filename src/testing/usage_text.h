// The usage text as the user sees it, byte for byte: what the start-up
// tests expect on standard output of a run that names no file or asks -?.
#pragma once

#include <string>

namespace pixo {

inline const std::string kUsageText =
    "Picsort (pixo.exe) ver1.35 - sorts CG images into author directories\n"
    "\n"
    "usage  : pixo.exe [{-|/}option] fname[.mag]\n"
    "\n"
    "option :\n"
    "\n"
    " -a       same copy\n"
    " -c[no.]  countinue no.\n"
    " -d[dir]  send dir\n"
    " -e[dir]  etc dir\n"
    " -f       filer mode\n"
    " -m       move file\n"
    " -n       always normal\n"
    " -s[user] search user\n"
    " -#       debug option\n"
    "\n";

}  // namespace pixo
