#include "platform/host_config.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace pixo {

namespace {

std::string AbsoluteEnv(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || value[0] != '/') return {};
  return value;
}

std::string DirectoryOf(const std::string& file) {
  size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace

std::string HostProgramFile(const char* argv0) {
  char real[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", real, sizeof real - 1);
  if (n > 0) return std::string(real, static_cast<size_t>(n));
  if (argv0 != nullptr && realpath(argv0, real)) return real;
  return {};
}

std::string UserPixoDefFile() {
  // The XDG base directory rules: a relative XDG_CONFIG_HOME is ignored.
  std::string base = AbsoluteEnv("XDG_CONFIG_HOME");
  if (base.empty()) {
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) return {};
    base = home + "/.config";
  }
  return base + "/pixo/pixo.def";
}

std::string PixoDefInUse(const std::string& program_file) {
  std::string user = UserPixoDefFile();
  struct stat st;
  // Any entry of that name counts, so that an unreadable or misplaced file
  // of the user's is reported rather than passed over for another.
  if (!user.empty() && stat(user.c_str(), &st) == 0) return user;
  std::string dir = DirectoryOf(program_file);
  return dir == "/" ? "/pixo.def" : dir + "/pixo.def";
}

}  // namespace pixo
