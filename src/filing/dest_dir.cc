#include "filing/dest_dir.h"

#include "platform/dos_path.h"

namespace pixo {

bool DestDirEndsWithBackslash(const RunState& rs) {
  return EndsWithSeparator(rs.options.destination.View());
}

}  // namespace pixo
