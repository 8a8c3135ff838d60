// The pixo.def reader on arbitrary bytes: it must read every table within
// its capacity, or end the run with a message, never overrun.
#include <cstddef>
#include <cstdint>
#include <string>

#include "config/read_config.h"
#include "fuzz_run_state.h"
#include "platform/memory_dos.h"
#include "state/run_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pixo::MemoryDos dos;
  dos.AddFile("C:\\PIXO\\PIXO.DEF", std::string(reinterpret_cast<const char*>(data), size));
  dos.SetProgramPath("C:\\PIXO\\PIXO.EXE");
  pixo::RunState* rs = &pixo::FreshRunState(&dos);
  rs->ProgramDir = "C:\\PIXO\\";
  try {
    pixo::ReadConfig(*rs);
  } catch (const pixo::ProcessExit&) {
    return 0;
  }
  // Batch mode reads a pixo.def without viewer lines; none is past the table.
  if (rs->LoaderCount < 0 || rs->LoaderCount > pixo::kLoaderCapacity) __builtin_trap();
  if (rs->AliasCount < 0 || rs->GroupCount < 0) __builtin_trap();
  return 0;
}
