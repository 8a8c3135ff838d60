#include "platform/host_env.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos_name.h"
#include "platform/host_names.h"

extern char** environ;

namespace pixo {

namespace {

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

// Appends "DOS;" for the host directory when it names one, or notes the
// entry as left out when it would not fit.
void AddPathEntry(HostFs& fs, const std::string& host_dir, std::string* out,
                  std::vector<std::string>* left_out) {
  std::string dos = DosDirOf(fs, host_dir);
  if (dos.empty()) return;
  if (out->size() + dos.size() + 1 > kDosEnvValueMax) {
    left_out->push_back(dos + " (" + host_dir + ")");
    return;
  }
  *out += dos + ";";
}

}  // namespace

bool FindHostEnv(std::string_view name, std::string* value) {
  for (char** e = environ; e && *e; ++e) {
    std::string_view entry(*e);
    size_t eq = entry.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameIgnoringAsciiCase(entry.substr(0, eq), name)) {
      *value = std::string(entry.substr(eq + 1));
      return true;
    }
  }
  return false;
}

std::string DosEnvValue(std::string_view name, bool utf8_locale) {
  std::string value;
  if (FindHostEnv(name, &value)) return LocaleToSjis(value, utf8_locale);
  return {};
}

std::string DosPathValue(HostFs& fs, const std::string& program_host_dir,
                         std::vector<std::string>* left_out) {
  std::string value;
  if (FindHostEnv("DOSPATH", &value)) return value;
  std::string out;
  AddPathEntry(fs, program_host_dir, &out, left_out);
  if (!FindHostEnv("PATH", &value)) return out;
  std::string_view host_path = value;
  while (true) {
    size_t colon = host_path.find(':');
    AddPathEntry(fs, std::string(host_path.substr(0, colon)), &out, left_out);
    if (colon == std::string_view::npos) break;
    host_path.remove_prefix(colon + 1);
  }
  return out;
}

}  // namespace pixo
