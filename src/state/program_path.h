/// The program path of one attempt of a program search (archivers and
/// viewers), and where such a search must not look.
#pragma once

#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// *program := prefix + name when that fits the 79 bytes of a program
/// path. False when it does not: the attempt is not made, and the first
/// such path of the run is said on standard error.
bool BuildProgramPath(RunState& rs, const Text255& prefix, std::string_view name,
                      PathText* program);

/// True when an attempt with this prefix would run a program from the
/// temporary base or the work directory: the empty prefix (the current
/// directory) while one of them is current. pixo itself makes those
/// directories current, and what lies there came from an archive or from
/// whoever shares the base, not from the user's choice of programs.
bool RefusedSearchDir(RunState& rs, const Text255& prefix);

}  // namespace pixo
