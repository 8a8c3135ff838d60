#include "config/key_line.h"

#include "state/path_bounds.h"

namespace pixo {

void ApplyKeyLine(RunState& rs, const Text255& line) {
  if (line.StartsWith("@EXEC=")) {
    // A directory prefix: the program name is joined to it directly.
    rs.LoaderDir = line.Sub(7, kPathBound);
    rs.LoaderDirKnown = true;
  }
  if (line.StartsWith("@LZH=")) {
    rs.LzhTool = line.Sub(6, kPathBound);
    rs.LzhToolSet = true;
  }
  if (line.StartsWith("@ZIP=")) {
    rs.ZipTool = line.Sub(6, kPathBound);
    rs.ZipToolSet = true;
  }
}

}  // namespace pixo
