/// The machine the tests of start-up run on: pixo in C:\PIXO beside its
/// pixo.def, drives C: and D:, started in C:\WORK, neither TMP nor PIXOTMP
/// set. Tests set the temporary base and the rest their case needs.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/startup.h"
#include "state/run_state.h"
#include "testing/run_to_exit.h"

namespace pixo {

struct StartUpMachine {
  explicit StartUpMachine(std::string_view def = "*MAG=MLD.EXE /v\r\n") {
    dos.AddDrive('D');
    dos.AddDir("C:\\WORK");
    dos.AddFile("C:\\PIXO\\PIXO.EXE", "MZ");
    dos.AddFile("C:\\PIXO\\PIXO.DEF", def);
    dos.SetProgramPath("C:\\PIXO\\PIXO.EXE");
    dos.SetCurrentDir("C:\\WORK");
    dos.UnsetEnv("TMP");
    dos.UnsetEnv("PIXOTMP");
  }

  /// Runs start-up with these arguments: the exit status when it ended the
  /// process, -1 when it returned.
  int Start(std::vector<std::string> args) {
    dos.SetArgs(std::move(args));
    return RunToExit(*rs, StartUp);
  }

  MemoryDos dos;
  std::unique_ptr<RunState> rs = std::make_unique<RunState>(&dos);
};

}  // namespace pixo
