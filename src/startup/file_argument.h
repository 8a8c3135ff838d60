/// How the command line tells a file argument from an option.
#pragma once

#include <string_view>

namespace pixo {

/// True when arg names the file pattern: it does not begin with either
/// option prefix, "-" or "/". An empty argument (which a DOS command line
/// cannot even produce) names nothing.
constexpr bool IsFileArgument(std::string_view arg) {
  return !arg.empty() && arg[0] != '-' && arg[0] != '/';
}

}  // namespace pixo
