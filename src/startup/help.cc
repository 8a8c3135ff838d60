// --help and --version: what a user on the host needs to know without the
// manual page. The usage text of -? stays as it is.
#include "config/def_path.h"
#include "startup/startup.h"
#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

constexpr const char* kTitle =
    "Picsort (pixo.exe) ver1.35 - sorts CG images into author directories";

constexpr const char* kHelp[] = {
    "",
    "usage  : pixo.exe [{-|/}option] fname[.mag]",
    "         pixo [option...] FOLDER|PATTERN|FILE...",
    "         pixo --help | --version",
    "",
    "Files the MAG, PI and FAR images that fname matches, and the LZH and ZIP",
    "archives that hold them, into one directory per author below the",
    "destination; with -f, shows each file and asks what to do with it.",
    "Quote a pattern ('C:\\NEW\\*.MAG') so that the shell leaves it to pixo.",
    "Every file argument is handled in turn, in one run with one summary. A",
    "folder is its images (*.MAG, *.PI, *.FAR), then its archives (*.LZH,",
    "*.ZIP). An argument holding a / is a host path (messy/*.MAG, ~/pics),",
    "reached through a drive of its own: the highest free letter, at the",
    "folder that holds it. One beginning with / stays an option unless it",
    "holds a second / or names an existing host entry.",
    "",
    "option : (a value goes in the same argument: -dC:\\PICS; -d alone takes",
    "         the next word, a host path unless written as a DOS path)",
    " -a         same copy: take the files of the same base name along",
    " -c[no.]    continue at file number no. of the pattern",
    " -d[dir]    send dir: the destination directory (default: the current one)",
    " -e[dir]    etc dir: where images without a usable author go (default: etc)",
    " -f         filer mode: show each file with its viewer and ask",
    " -m         move file: erase the source once an identical copy is proven",
    " -n         always normal: the filer's keys file by author, as batch mode does",
    " -s[user]   search user: file only images whose author text holds user",
    " -#         debug option: write the raw author text to pixo.deb",
    " -q         quiet: no line for a file that stays",
    " -r         recursive: a folder and every folder below it, in name order,",
    "            depth first; links, the destination and the temporary",
    "            directories are not entered",
    " -?         the short usage text",
    " --dry-run  do the whole run, changing nothing but pixo's work directory",
    " --help     this text",
    " --quiet    the same as -q",
    " --recursive  the same as -r",
    " --         every later argument is a file argument",
    " --version  the version and the pixo.def in use",
    "",
    "filer keys:",
    " y, Enter          copy this file",
    " n, Space          next file",
    " b, Backspace      back to the file before",
    " d                 delete this file",
    " m                 move this file",
    " ?                 these keys",
    " q, Ctrl-C         quit",
    "",
    "drives: PIXO_DRIVES maps DOS drive letters to host directories, for example",
    "  PIXO_DRIVES='C=/home/me/pics;D=/srv/sorted,free=65536'",
    "  (free= makes the drive report that many bytes free). Z: is the host root",
    "  unless mapped. pixopath -w HOSTPATH prints the DOS path of a host path.",
    "",
    "exit status:",
    "  (a file that fails is left as it is and the run goes on; the run ends",
    "  with the status of the first failure, 1 only when nothing worse)",
    "  0    everything asked for was done: each file filed, staying, or left",
    "       out by -s, -c or a key; also the usage text, q in the filer",
    "  1    something asked for was not done: a file not copied, a source not",
    "       moved or deleted, an archive without an image or not unpacked, a",
    "       source directory or drive that is not there; in the filer, a PATH",
    "       directory is missing or no viewer program was found",
    "  2    the destination has no drive letter, or an image could not be read",
    "       or is shorter than 128 bytes",
    "  3    a path given at start-up does not fit or cannot be reached, or the",
    "       -e name is no plain name; nothing was done",
    "  5    no private temporary directory, or the run lock cannot be held",
    "  64   an unknown long option (--dryrun); nothing was done",
    "  78   pixo.def is missing, cannot be read, or has no viewer line where",
    "       the filer or archive mode needs one (with -r, an archive deeper in",
    "       the tree is left as it is); or PIXO_DRIVES cannot be used",
    "  101  64 KB or less free on the destination drive",
    "  103  -# cannot create its debug file pixo.deb",
    "  N    a DOS error code: \"Runtime error N\", or a failed read or write",
    "       while copying",
    "Diagnostics, each beginning \"pixo: \", and a summary of every batch run go",
    "to standard error.",
    "",
};

// The pixo.def line: its DOS and host path, and whether it is there.
std::string DefLine(RunState& rs) {
  const Text255 path = DefPathInUse(rs);
  uint16_t attr = 0;
  const bool there = rs.dos->GetAttr(path.View(), &attr) == kDosOk;
  return "pixo.def: " + DosAndHostPath(rs, path.View()) + (there ? "" : " (not there)");
}

}  // namespace

void ShowHelp(RunState& rs) {
  PrintLine(rs, kTitle);
  for (const char* line : kHelp) PrintLine(rs, line);
  PrintLine(rs, DefLine(rs));
  EndProcess(rs, kExitOk);
}

void ShowVersion(RunState& rs) {
  PrintLine(rs, "Picsort (pixo.exe) ver1.35");
  PrintLine(rs, DefLine(rs));
  EndProcess(rs, kExitOk);
}

}  // namespace pixo
