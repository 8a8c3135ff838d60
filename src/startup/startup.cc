// The first procedure of the run.
#include "startup/startup.h"

#include "config/read_config.h"
#include "platform/dos_path.h"
#include "startup/long_options.h"
#include "startup/path_fit.h"
#include "state/diagnostic.h"
#include "state/run_error.h"
#include "state/work_dir.h"

namespace pixo {

namespace {

void ResetRunState(RunState& rs) {
  rs.FixOptions(RunOptions());  // until the command line is read
  rs.ArchivePath.Clear();
  rs.UserName.Clear();
  rs.TmpBase.Clear();
  rs.LoaderDir.Clear();
  rs.DeletePending = false;
  rs.LoaderDirKnown = false;
  rs.LzhMode = false;
  rs.ZipMode = false;
  rs.LzhToolSet = false;
  rs.ZipToolSet = false;
  rs.RunEnded = false;
  rs.PromptState = kPromptAnswered;
  rs.FileCount = 0;
  rs.DeletedCount = 0;
  rs.LoaderCount = 0;
  for (int i = 1; i <= kLoaderCapacity; ++i) rs.LoaderTable[i] = LoaderEntry();
  // Files are always opened read-only (Dos::OpenRead), so images on
  // write-protected media can be read.
}

// True when the last character of text is a single-byte `\` (not the
// second byte of a double-byte character).
bool EndsWithBackslash(const Text255& text) {
  return EndsWithSeparator(text.View());
}

// TmpBase from the environment, or the platform's private base when the
// environment names none. False when TMP or PIXOTMP is set but names
// nothing (empty); the run ends when no private base can be had.
bool TakeTempBase(RunState& rs) {
  Dos& dos = *rs.dos;
  if (dos.HasEnv("TMP") || dos.HasEnv("PIXOTMP")) {
    rs.TmpBase = dos.GetEnv("TMP");
    if (rs.TmpBase.Empty()) rs.TmpBase = dos.GetEnv("PIXOTMP");
    return !rs.TmpBase.Empty();
  }
  std::string problem;
  if (dos.SuppliedTempBase(&rs.TmpBase, &problem) != kDosOk) {
    Diagnose(rs, problem + "; set TMP to a directory of your own");
    EndProcess(rs, kExitNoSafeTemp);
  }
  return true;
}

// The program's own directory, where pixo.def is; it must fit whole.
void TakeProgramDir(RunState& rs) {
  Text255 program = rs.dos->Arg(0);
  size_t dir = DirPartLength(program.View());
  if (dir > static_cast<size_t>(kDirPartBound)) {
    RefusePathTooLong(rs, "the program directory", program.View().substr(0, dir), kDirPartBound);
  }
  rs.ProgramDir = program.View().substr(0, dir);
}

}  // namespace

void StartUp(RunState& rs) {
  Dos& dos = *rs.dos;
  // A command line that is not understood does nothing at all.
  RefuseUnknownLongOptions(rs);
  ResetRunState(rs);

  Text255 current;
  int code = dos.GetCurrentDir(0, &current);
  if (code != kDosOk) RunError(rs, code, "StartUp/getdir", "");
  rs.StartDir = current;

  TakeProgramDir(rs);

  bool base_given = TakeTempBase(rs);

  ParseOptions(rs, current);
  // The debug file goes to the start directory, which must fit whole.
  if (rs.options.debug && current.Length() > kDirPartBound) {
    RefusePathTooLong(rs, "the start directory", current.View(), kDirPartBound);
  }
  const bool names_a_file = rs.options.named_a_file;
  // A destination without a drive, or targets that would not fit, end the
  // run before anything is made.
  if (names_a_file) {
    CheckDestinationDrive(rs);
    CheckTargetsFit(rs);
  }

  if (!EndsWithBackslash(rs.TmpBase)) rs.TmpBase.Append('\\');
  DecideWorkDir(rs, base_given);

  // Runs that share the temporary base share the work directory: the lock
  // keeps a second run from cleaning or reading it while the first one
  // works, and it is taken before the left-over clean-up.
  LockWorkDir(rs);

  // A work directory left by an interrupted run goes before anything else.
  CleanWorkDir(rs);

  if (!names_a_file) ShowUsage(rs);

  ReadConfig(rs);
}

}  // namespace pixo
