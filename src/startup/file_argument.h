/// How the command line tells a file argument from an option, and a host
/// path from a DOS path.
#pragma once

#include <string_view>

#include "platform/dos.h"

namespace pixo {

/// True when arg is a host path: it holds a `/` (which no DOS name may
/// hold, and which no second byte of a double-byte character is).
constexpr bool IsHostPath(std::string_view arg) {
  return arg.find('/') != std::string_view::npos;
}

/// True when arg names a file rather than an option: it begins with
/// neither option prefix, "-" or "/"; or it begins with "/" and is a host
/// path all the same, holding a second `/` or naming an existing host
/// entry (`/f`, `/?` and `/sTAMA` stay options). An empty argument (which
/// a DOS command line cannot even produce) names nothing.
inline bool IsFileArgument(Dos& dos, std::string_view arg) {
  if (arg.empty() || arg[0] == '-') return false;
  if (arg[0] != '/') return true;
  return arg.find('/', 1) != std::string_view::npos || dos.HostPathExists(arg);
}

}  // namespace pixo
