/// Start-up: the reset of the run state, the directories of the run, the
/// command line and the usage text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "state/run_state.h"

namespace pixo {

/// The first procedure of the program: resets the run state, records the
/// start, program and temporary directories, parses the options, removes a
/// left-over work directory, shows the usage text when no file is named and
/// reads the configuration. Ends the process itself on those stops.
void StartUp(RunState& rs);

/// Reads the program arguments into the options of the run, which it
/// fixes (the destination is start_dir unless -d names one), and the
/// pattern.
void ParseOptions(RunState& rs, const Text<128>& start_dir);

/// Why a host path given on the command line cannot be used, in words
/// (from the code of Dos::MountHostPath).
std::string HostPathProblem(int code);

/// The decimal value of text; any text that does not convert gives 1.
int16_t ParseIntOrOne(std::string_view text);

/// Prints the usage text and ends the process with status 0.
[[noreturn]] void ShowUsage(RunState& rs);

/// --help: the whole help (usage, every option, the filer's keys,
/// PIXO_DRIVES, the exit statuses, the pixo.def in use); status 0.
[[noreturn]] void ShowHelp(RunState& rs);

/// --version: the version and the pixo.def in use; status 0.
[[noreturn]] void ShowVersion(RunState& rs);

}  // namespace pixo
