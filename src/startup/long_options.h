/// The long options: the few words pixo knows, and the refusal of every
/// other one before the run touches anything.
#pragma once

#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// The exit status of a command line that is not understood.
inline constexpr int kExitBadCommandLine = 64;

/// The argument that ends the options: every later one is a file argument.
inline constexpr std::string_view kEndOfOptions = "--";

/// Whether arg is one of the long options pixo knows.
bool IsKnownLongOption(std::string_view arg);

/// The known long option nearest to arg (fewest bytes to add, remove or
/// change).
std::string_view NearestLongOption(std::string_view arg);

/// An argument that begins with "--" and is no known long option ends the
/// run with status 64 and one line that names it and the nearest known
/// one; nothing has been read, made or cleaned by then.
void RefuseUnknownLongOptions(RunState& rs);

}  // namespace pixo
