// The filing logic on the dry-run view: it prints what it prints on the
// machine itself, a name it took in the same run counts as taken, and the
// machine below the view keeps every file as it was.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "filing/destination.h"
#include "platform/memory_dos.h"
#include "platform/overlay_dos.h"
#include "state/run_state.h"
#include "support/image_files.h"
#include "testing/run_to_exit.h"
#include "testing/search_names.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

struct Outcome {
  std::string out;
  int status = -1;
  std::string seen;   // the files of the three directories as the run saw them at its end
  std::string below;  // the same on the machine itself
};

std::string Names(Dos& dos, std::string_view pattern) {
  std::string names;
  for (const std::string& name : SearchNames(dos, pattern, kMaskFiles)) names += name + " ";
  return names + "| ";
}

// Two sources of one name and other bytes filed into one author
// directory, a read-only one, then the first one again; with -m when
// `move`.
Outcome FileTwoOfOneName(bool dry_run, bool move) {
  MemoryDos machine;
  machine.AddDrive('A');
  machine.AddDrive('B');
  machine.AddDrive('D');
  machine.AddDir("C:\\TMP");
  machine.SetEnv("TMP", "C:\\TMP");
  machine.AddDir("D:\\PICS");
  machine.AddFile("A:\\NEW\\CAT.MAG", MagWithAuthor("TAMA") + "first");
  machine.AddFile("B:\\NEW\\CAT.MAG", MagWithAuthor("TAMA") + "second one");
  machine.AddFile("B:\\NEW\\DOG.MAG", MagWithAuthor("TAMA") + "third",
                  kAttrArchive | kAttrReadOnly);
  machine.SetCurrentDir("C:\\TMP");
  std::unique_ptr<OverlayDos> view;
  if (dry_run) view = std::make_unique<OverlayDos>(machine);
  Dos* dos = dry_run ? static_cast<Dos*>(view.get()) : &machine;

  auto rs = std::make_unique<RunState>(dos);
  rs->TmpBase = "C:\\TMP\\";
  rs->WorkDir = "C:\\TMP\\$pixo$";
  SetOptions(*rs, [&](RunOptions& o) { o.destination = "D:\\PICS"; });
  SetOptions(*rs, [&](RunOptions& o) { o.dest_drive = 4; });
  SetOptions(*rs, [&](RunOptions& o) { o.move = move; });
  Outcome outcome;
  for (const char* source :
       {"A:\\NEW\\CAT.MAG", "B:\\NEW\\CAT.MAG", "B:\\NEW\\DOG.MAG", "A:\\NEW\\CAT.MAG"}) {
    rs->UserName = "TAMA";
    rs->CurrentPath = source;
    outcome.status = RunToExit(*rs, FileIntoDestination);
    if (outcome.status >= 0) break;
  }
  for (const char* dir : {"A:\\NEW\\*.*", "B:\\NEW\\*.*", "D:\\PICS\\TAMA\\*.*"}) {
    outcome.seen += Names(*dos, dir);
    outcome.below += Names(machine, dir);
  }
  outcome.out = machine.StdOut();
  return outcome;
}

TEST(OverlayDosFilingTest, TheDryRunFilesAsTheRunDoesAndLeavesTheMachineAsItWas) {
  // The machine itself: every source, no author directory.
  const std::string untouched = "CAT.MAG | CAT.MAG DOG.MAG | | ";
  for (bool move : {false, true}) {
    SCOPED_TRACE(move ? "move" : "copy");
    Outcome real = FileTwoOfOneName(false, move);
    Outcome dry = FileTwoOfOneName(true, move);
    EXPECT_EQ(dry.out, real.out);
    EXPECT_EQ(dry.status, real.status);
    EXPECT_EQ(dry.seen, real.seen);
    EXPECT_EQ(dry.below, untouched);
    // The second CAT.MAG took .000; the read-only DOG.MAG is copied, not
    // moved; a moved source is gone for the rest of the run.
    EXPECT_NE(dry.out.find("D:\\PICS\\TAMA\\CAT.000"), std::string::npos) << dry.out;
    EXPECT_EQ(dry.seen, move ? "| DOG.MAG | CAT.000 CAT.MAG DOG.MAG | "
                             : "CAT.MAG | CAT.MAG DOG.MAG | CAT.000 CAT.MAG DOG.MAG | ");
  }
}

}  // namespace
}  // namespace pixo
