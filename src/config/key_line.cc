#include "config/key_line.h"

namespace pixo {

void ApplyKeyLine(RunState& rs, const Text255& line) {
  constexpr int kValueBound = 79;
  if (line.StartsWith("@EXEC=")) {
    // A directory prefix: the program name is joined to it directly.
    rs.LoaderDir = line.Sub(7, kValueBound);
    rs.LoaderDirKnown = true;
  }
  if (line.StartsWith("@LZH=")) {
    rs.LzhTool = line.Sub(6, kValueBound);
    rs.LzhToolSet = true;
  }
  if (line.StartsWith("@ZIP=")) {
    rs.ZipTool = line.Sub(6, kValueBound);
    rs.ZipToolSet = true;
  }
}

}  // namespace pixo
