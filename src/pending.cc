// Temporary weak definitions of the procedures that are still being
// written, so that the program and the tests link meanwhile. Each real
// definition replaces its weak one; this file goes once all exist.
#include <cstdio>
#include <cstdlib>

#include "archive/open_archive.h"
#include "author/classify.h"
#include "author/clean_name.h"
#include "config/read_config.h"
#include "filer/console_escape.h"
#include "filer/filer.h"
#include "filer/launch_viewer.h"
#include "filing/copy.h"
#include "filing/destination.h"
#include "filing/free_space.h"
#include "platform/host_dos.h"
#include "startup/file_sweep.h"
#include "startup/startup.h"
#include "startup/work_dir.h"

#define PENDING(name)                                     \
  do {                                                    \
    std::fprintf(stderr, "pixo: %s is not built yet\n", name); \
    std::abort();                                         \
  } while (0)

namespace pixo {
__attribute__((weak)) std::unique_ptr<Dos> CreateHostDos(int, char**) { PENDING("CreateHostDos"); }
__attribute__((weak)) void StartUp(RunState&) { PENDING("StartUp"); }
__attribute__((weak)) void ParseOptions(RunState&) { PENDING("ParseOptions"); }
__attribute__((weak)) int16_t ParseIntOrOne(std::string_view) { PENDING("ParseIntOrOne"); }
__attribute__((weak)) void ShowUsage(RunState&) { PENDING("ShowUsage"); }
__attribute__((weak)) void CleanWorkDir(RunState&) { PENDING("CleanWorkDir"); }
__attribute__((weak)) void RunFileSweep(RunState&) { PENDING("RunFileSweep"); }
__attribute__((weak)) void ProcessFile(RunState&) { PENDING("ProcessFile"); }
__attribute__((weak)) void ReadConfig(RunState&) { PENDING("ReadConfig"); }
__attribute__((weak)) void ClassifyByAuthor(RunState&) { PENDING("ClassifyByAuthor"); }
__attribute__((weak)) void DebugDumpUser(RunState&) { PENDING("DebugDumpUser"); }
__attribute__((weak)) void CleanAuthorName(RunState&) { PENDING("CleanAuthorName"); }
__attribute__((weak)) void LookupAlias(RunState&) { PENDING("LookupAlias"); }
__attribute__((weak)) void ApplyEtcFallback(RunState&) { PENDING("ApplyEtcFallback"); }
__attribute__((weak)) void CopyOneFile(RunState&) { PENDING("CopyOneFile"); }
__attribute__((weak)) Text<1> DestSeparator(const RunState&) { PENDING("DestSeparator"); }
__attribute__((weak)) int32_t DiskFreeBytes(RunState&, uint8_t) { PENDING("DiskFreeBytes"); }
__attribute__((weak)) void CheckFreeSpace(RunState&) { PENDING("CheckFreeSpace"); }
__attribute__((weak)) void FileIntoDestination(RunState&) { PENDING("FileIntoDestination"); }
__attribute__((weak)) void OpenArchive(RunState&) { PENDING("OpenArchive"); }
__attribute__((weak)) void FindLastWithExt(RunState&, std::string_view) { PENDING("FindLastWithExt"); }
__attribute__((weak)) void ConsoleEscape(RunState&, ConsoleSequence) { PENDING("ConsoleEscape"); }
__attribute__((weak)) bool LaunchViewer(RunState&) { PENDING("LaunchViewer"); }
__attribute__((weak)) void VisitFile(RunState&) { PENDING("VisitFile"); }
__attribute__((weak)) void RunFilerLoop(RunState&) { PENDING("RunFilerLoop"); }
__attribute__((weak)) void ShowFilerHelp(RunState&) { PENDING("ShowFilerHelp"); }
__attribute__((weak)) void ShowPrompt(RunState&, std::string_view) { PENDING("ShowPrompt"); }
__attribute__((weak)) uint8_t ReadKeyNoEcho(RunState&) { PENDING("ReadKeyNoEcho"); }
}  // namespace pixo
