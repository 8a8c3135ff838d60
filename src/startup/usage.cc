// The usage text.
#include "startup/startup.h"
#include "state/run_error.h"

namespace pixo {

void ShowUsage(RunState& rs) {
  PrintLine(rs, "Picsort (pixo.exe) ver1.35 - sorts CG images into author directories");
  PrintLine(rs, "");
  PrintLine(rs, "usage  : pixo.exe [{-|/}option] fname[.mag]");
  PrintLine(rs, "");
  PrintLine(rs, "option :");
  PrintLine(rs, "");
  PrintLine(rs, " -a       same copy");
  PrintLine(rs, " -c[no.]  countinue no.");
  PrintLine(rs, " -d[dir]  send dir");
  PrintLine(rs, " -e[dir]  etc dir");
  PrintLine(rs, " -f       filer mode");
  PrintLine(rs, " -m       move file");
  PrintLine(rs, " -n       always normal");
  PrintLine(rs, " -s[user] search user");
  PrintLine(rs, " -#       debug option");
  PrintLine(rs, "");
  EndProcess(rs, kExitOk);
}

}  // namespace pixo
