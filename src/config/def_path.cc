#include "config/def_path.h"

namespace pixo {

Text255 DefPathInUse(const RunState& rs) {
  // The platform gives the program's path in the directory of the pixo.def
  // it chose.
  return rs.ProgramDir + "pixo.def";
}

}  // namespace pixo
