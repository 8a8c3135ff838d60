// pixo: sorts MAG, PI and FAR images, and the archives that hold them, into
// author directories; or reviews them one by one in filer mode.
#include <memory>

#include "platform/host_dos.h"
#include "startup/file_sweep.h"
#include "startup/startup.h"
#include "state/run_state.h"

int main(int argc, char** argv) {
  std::unique_ptr<pixo::Dos> dos = pixo::CreateHostDos(argc, argv);
  // The run state holds every table of the run; static storage keeps it
  // off the stack.
  static pixo::RunState rs(dos.get());
  pixo::StartUp(rs);
  pixo::RunFileSweep(rs);
}
