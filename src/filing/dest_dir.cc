#include "filing/dest_dir.h"

#include "platform/sjis.h"

namespace pixo {

bool DestDirEndsWithBackslash(const RunState& rs) {
  std::string_view dest = rs.DestDir.View();
  return !dest.empty() && dest.back() == '\\' && !IsSjisTrailByteAt(dest, dest.size() - 1);
}

}  // namespace pixo
