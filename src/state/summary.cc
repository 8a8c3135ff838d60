#include "state/summary.h"

#include <string>

#include "state/diagnostic.h"

namespace pixo {

void DiagnoseSummary(RunState& rs) {
  RunTally& t = rs.Tally;
  if (!t.sweeping) return;
  t.sweeping = false;  // once, also when the run ends while saying it
  std::string counts = std::to_string(t.copied) + " copied, " + std::to_string(t.moved) +
                       " moved, " + std::to_string(t.stayed) + " stayed, " +
                       std::to_string(t.not_copied) + " not copied, " + std::to_string(t.filtered) +
                       " left out by -s, " + std::to_string(t.unpacked) + " archive" +
                       (t.unpacked == 1 ? "" : "s") + " unpacked";
  if (t.failed > 0) {
    counts += ", " + std::to_string(t.failed) +
              " failed (the first: " + DosAndHostPath(rs, t.first_failed.View()) + ")";
  }
  // A run whose changes were not made says so before what it did.
  std::string_view note = rs.dos->ChangesNote();
  std::string head =
      note.empty() ? std::string("summary: ") : "summary (" + std::string(note) + "): ";
  if (t.finished) {
    Diagnose(rs, head + counts);
    return;
  }
  std::string where = t.done == 0 ? std::string("before any file was done")
                                  : "after " + DosAndHostPath(rs, t.last_done.View()) + " (" +
                                        std::to_string(t.done) + " done)";
  Diagnose(rs, head + "stopped early, " + where + ": " + counts);
}

}  // namespace pixo
