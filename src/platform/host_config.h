/// Which pixo.def a run reads, on the host: the user's own when there is
/// one, else the one beside the program. The directory of the file chosen
/// is what the logic sees as the program's directory.
#pragma once

#include <string>

namespace pixo {

/// The host path of the program that runs, symbolic links resolved; argv0
/// is the fallback where /proc/self/exe cannot be read. Empty when neither
/// gives an absolute path.
std::string HostProgramFile(const char* argv0);

/// The user's own pixo.def: $XDG_CONFIG_HOME/pixo/pixo.def, or
/// $HOME/.config/pixo/pixo.def when XDG_CONFIG_HOME is unset, empty or not
/// absolute. Empty when neither variable gives an absolute directory.
std::string UserPixoDefFile();

/// The pixo.def in use: the user's own when it exists, else pixo.def in
/// the directory of program_file (a host path as HostProgramFile gives).
std::string PixoDefInUse(const std::string& program_file);

}  // namespace pixo
