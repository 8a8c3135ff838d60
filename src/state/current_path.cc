#include "state/current_path.h"

#include "platform/dos_path.h"

namespace pixo {

void SplitCurrentPath(RunState& rs) {
  PathSplit& split = rs.LastSplit;
  if (!split.known || split.path.View() != rs.CurrentPath.View()) {
    const PathParts parts = SplitPath(rs.CurrentPath.View());
    split.path = rs.CurrentPath;
    split.dir = parts.dir;
    split.name = parts.name;
    split.ext = parts.ext;
    split.known = true;
  }
  rs.CurDir = split.dir;
  rs.CurName = split.name;
  rs.CurExt = split.ext;
}

}  // namespace pixo
