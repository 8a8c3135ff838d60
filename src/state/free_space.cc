#include "state/free_space.h"

#include "state/diagnostic.h"
#include "state/fixed_lines.h"
#include "state/run_error.h"
#include "state/work_dir.h"

namespace pixo {

namespace {

// Fewer free bytes than this, or exactly this many, end the run before
// anything is made on the destination drive.
constexpr int32_t kMinFreeBytes = 65536;

}  // namespace

int32_t DiskFreeBytes(RunState& rs, uint8_t drive) {
  DosDiskFree free = rs.dos->DiskFree(drive);
  if (free.sectors_per_cluster == 0xFFFF) return -1;
  // Widened first and capped: a large disk must not wrap to a small or
  // negative count, which would fail the guard.
  int64_t bytes = int64_t{free.sectors_per_cluster} * int64_t{free.free_clusters} *
                  int64_t{free.bytes_per_sector};
  return bytes > INT32_MAX ? INT32_MAX : static_cast<int32_t>(bytes);
}

void CheckFreeSpace(RunState& rs) {
  // Signed on purpose: an invalid drive (-1) fails too.
  const int32_t free = DiskFreeBytes(rs, rs.options.dest_drive);
  if (free > kMinFreeBytes) return;
  std::string why = DriveProblem(rs, rs.options.dest_drive);
  if (why.empty()) {
    Text255 current;
    // Only named in a diagnostic: one that fails names no letter.
    (void)rs.dos->GetCurrentDir(0, &current);
    const char letter =
        rs.options.dest_drive == 0 ? current.At(1) : static_cast<char>('@' + rs.options.dest_drive);
    why = std::string(1, letter) + ": has " + Grouped(free) +
          " bytes free; pixo needs more than 65,536";
  }
  Diagnose(rs, "the destination " + DosAndHostPath(rs, rs.options.destination.View()) + ": " + why +
                   " (the run ends with status 101)");
  PrintLine(rs, lines::kNoRoom);
  CleanWorkDir(rs);
  EndProcess(rs, kExitDiskFull);
}

}  // namespace pixo
