#include "platform/host_env.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/host_names.h"

extern char** environ;

namespace pixo {

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// The DOS path of an existing host directory; empty when no drive holds it.
std::string DosDirOf(HostFs& fs, const std::string& host_dir) {
  struct stat st;
  if (host_dir.empty() || host_dir[0] != '/' || stat(host_dir.c_str(), &st) != 0 ||
      !S_ISDIR(st.st_mode)) {
    return {};
  }
  std::string dos;
  if (fs.HostToDos(host_dir, &dos)) return dos;
  char real[PATH_MAX];
  if (realpath(host_dir.c_str(), real) && fs.HostToDos(real, &dos)) return dos;
  return {};
}

std::string ConvertedPath(HostFs& fs, std::string_view host_path) {
  std::string out;
  while (true) {
    size_t colon = host_path.find(':');
    std::string entry(host_path.substr(0, colon));
    std::string dos = DosDirOf(fs, entry);
    if (!dos.empty()) out += dos + ";";
    if (colon == std::string_view::npos) break;
    host_path.remove_prefix(colon + 1);
  }
  return out;
}

}  // namespace

bool FindHostEnv(std::string_view name, std::string* value) {
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameNameIgnoringCase(entry.substr(0, eq), name)) {
      *value = std::string(entry.substr(eq + 1));
      return true;
    }
  }
  return false;
}

std::string DosEnvValue(HostFs& fs, std::string_view name, bool utf8_locale) {
  std::string value;
  if (SameNameIgnoringCase(name, "PATH")) {
    if (FindHostEnv("DOSPATH", &value)) return value;
    if (!FindHostEnv("PATH", &value)) return {};
    return ConvertedPath(fs, value);
  }
  if (FindHostEnv(name, &value)) return LocaleToSjis(value, utf8_locale);
  if (SameNameIgnoringCase(name, "TMP")) {
    std::string dir;
    if (FindHostEnv("TMPDIR", &dir)) {
      std::string dos = DosDirOf(fs, dir);
      if (!dos.empty()) return dos;
    }
    return DosDirOf(fs, "/tmp");
  }
  return {};
}

}  // namespace pixo
