// pixopath: tells a user what pixo and its companions call a host path
// (`-w`) and which host path a DOS path stands for (`-u`), under the drive
// map of PIXO_DRIVES. It is how one finds what to type for -d or a file
// pattern.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/host_names.h"
#include "platform/host_resolve.h"
#include "platform/terminal_text.h"

namespace {

const char kUsage[] =
    "Usage: pixopath -w HOSTPATH   the DOS path of a host path\n"
    "       pixopath -u DOSPATH    the host path of a DOS path\n"
    "\n"
    "Drives come from PIXO_DRIVES (for example C=/home/me/pics;D=/srv,free=65536);\n"
    "Z: is the host root unless mapped elsewhere. DOS paths use short 8.3 names;\n"
    "with -w, names that do not exist yet are shown as they would be made, with\n"
    "-u the last component may be missing. Exit status 0, or 1 when the path is\n"
    "on no drive or does not resolve, 2 for wrong usage.\n";

int Usage(FILE* to, int status) {
  std::fputs(kUsage, to);
  return status;
}

int ToDos(pixo::HostFs& fs, const char* arg, bool utf8) {
  namespace fs_ns = std::filesystem;
  std::error_code ec;
  fs_ns::path p = fs_ns::absolute(arg, ec).lexically_normal();
  std::string host = p.string();
  if (host.size() > 1 && host.back() == '/') host.pop_back();
  std::string dos;
  if (!fs.HostToDos(host, &dos, true)) {
    // The same place by its real path, when links lead there.
    fs_ns::path real = fs_ns::weakly_canonical(p, ec);
    if (ec || !fs.HostToDos(real.string(), &dos, true)) {
      std::string why =
          fs.drives.DriveOf(host, nullptr) ? "has no DOS name" : "is on no drive of PIXO_DRIVES";
      std::fprintf(stderr, "pixopath: %s %s\n",
                   (utf8 ? pixo::TerminalSafe(arg) : pixo::TerminalSafeBytes(arg)).c_str(),
                   why.c_str());
      return 1;
    }
  }
  const std::string shown = pixo::SjisToLocale(dos, utf8);
  std::printf("%s\n", (utf8 ? pixo::TerminalSafe(shown) : pixo::TerminalSafeBytes(shown)).c_str());
  return 0;
}

int ToHost(pixo::HostFs& fs, const char* arg, bool utf8) {
  pixo::ResolvedPath r = fs.Resolve(pixo::LocaleToSjis(arg, utf8));
  if (r.error) {
    const char* why = r.drive && !fs.drives.Mapped(r.drive)
                          ? "is on a drive that PIXO_DRIVES does not map"
                          : "does not resolve (a directory is missing or a "
                            "name is no DOS name)";
    std::fprintf(stderr, "pixopath: %s %s\n",
                 (utf8 ? pixo::TerminalSafe(arg) : pixo::TerminalSafeBytes(arg)).c_str(), why);
    return 1;
  }
  std::printf(
      "%s\n",
      (utf8 ? pixo::TerminalSafe(r.host_path) : pixo::TerminalSafeBytes(r.host_path)).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    return Usage(stdout, 0);
  }
  if (argc != 3 || (std::strcmp(argv[1], "-w") != 0 && std::strcmp(argv[1], "-u") != 0)) {
    return Usage(stderr, 2);
  }
  bool utf8 = pixo::LocaleIsUtf8();
  pixo::HostFs fs;
  std::string problems;
  fs.drives.Parse(std::getenv("PIXO_DRIVES"), &problems);
  // Problems of the map are told, and the lookup goes on with the rest.
  for (size_t at = 0; at < problems.size();) {
    size_t end = problems.find('\n', at);
    std::fprintf(stderr, "pixopath: %s\n", problems.substr(at, end - at).c_str());
    at = end + 1;
  }
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd)) fs.StartIn(cwd);
  return argv[1][1] == 'w' ? ToDos(fs, argv[2], utf8) : ToHost(fs, argv[2], utf8);
}
