// pixo: sorts MAG, PI and FAR images, and the archives that hold them, into
// author directories; or reviews them one by one in filer mode.
#include <memory>

#include "platform/host_dos.h"
#include "platform/overlay_dos.h"
#include "startup/collection.h"
#include "startup/finish_run.h"
#include "startup/startup.h"
#include "state/run_state.h"

int main(int argc, char** argv) {
  // --dry-run: the whole run, on a view of the host that keeps every change
  // in memory. The logic does not know.
  bool dry_run = pixo::TakeDryRunSwitch(&argc, argv);
  std::unique_ptr<pixo::Dos> host = pixo::CreateHostDos(argc, argv);
  std::unique_ptr<pixo::Dos> view;
  if (dry_run) view = std::make_unique<pixo::OverlayDos>(*host);
  // The run state holds every table of the run; static storage keeps it
  // off the stack.
  static pixo::RunState rs(dry_run ? view.get() : host.get());
  pixo::StartUp(rs);
  pixo::SweepCollection(rs);
  pixo::FinishRun(rs);
}
