#include "state/current_path.h"

#include "platform/dos_path.h"

namespace pixo {

void SplitCurrentPath(RunState& rs) {
  PathParts parts = SplitPath(rs.CurrentPath.View());
  rs.CurDir = parts.dir;
  rs.CurName = parts.name;
  rs.CurExt = parts.ext;
}

}  // namespace pixo
