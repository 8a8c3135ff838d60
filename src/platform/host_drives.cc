#include "platform/host_drives.h"

#include <sys/stat.h>

#include <climits>
#include <cstdlib>

#include "platform/host_names.h"
#include "platform/sjis.h"
#include "platform/terminal_text.h"

namespace pixo {

namespace {

int Index(char letter) {
  return IsAsciiLetter(letter) ? AsciiUpper(letter) - 'A' : -1;
}

// Settings text for a diagnostic, in the form the terminal takes.
std::string Shown(std::string_view text) {
  return LocaleIsUtf8() ? TerminalSafe(text) : TerminalSafeBytes(text);
}

std::string WithoutTrailingSlashes(std::string dir) {
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

}  // namespace

void DriveMap::Parse(const char* pixo_drives, std::string* problems) {
  drives_[25].mapped = true;
  drives_[25].root.assign(1, '/');
  drives_[25].real_root.assign(1, '/');
  std::string_view rest = pixo_drives ? pixo_drives : "";
  std::string given[26];  // the entry that mapped each letter
  auto problem = [&](std::string_view entry, const std::string& what) {
    if (problems) *problems += "PIXO_DRIVES entry \"" + Shown(entry) + "\": " + what + "\n";
  };
  while (!rest.empty()) {
    size_t end = rest.find(';');
    std::string_view entry = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (entry.empty()) continue;
    const std::string_view whole = entry;
    std::string_view options;
    size_t comma = entry.find(',');
    if (comma != std::string_view::npos) {
      options = entry.substr(comma + 1);
      entry = entry.substr(0, comma);
    }
    int index = entry.size() >= 3 && entry[1] == '=' ? Index(entry[0]) : -1;
    if (index < 0 || entry[2] != '/') {
      problem(whole, "not understood; write LETTER=/DIR, for example C=/home/me/pics");
      continue;
    }
    if (!given[index].empty()) {
      problem(whole, std::string("drive ") + static_cast<char>('A' + index) +
                         ": is mapped twice (first by \"" + Shown(given[index]) + "\")");
      continue;
    }
    given[index] = std::string(whole);
    HostDrive& d = drives_[index];
    d = HostDrive();
    d.mapped = true;
    d.root = WithoutTrailingSlashes(std::string(entry.substr(2)));
    char real[PATH_MAX];
    d.real_root = realpath(d.root.c_str(), real) ? real : d.root;
    struct stat st;
    if (stat(d.root.c_str(), &st) != 0) {
      problem(whole, Shown(d.root) + " does not exist");
    } else if (!S_ISDIR(st.st_mode)) {
      problem(whole, Shown(d.root) + " is not a directory");
    }
    while (!options.empty()) {
      size_t c = options.find(',');
      std::string_view opt = options.substr(0, c);
      options = c == std::string_view::npos ? std::string_view() : options.substr(c + 1);
      if (opt.substr(0, 5) == "free=") {
        std::string number(opt.substr(5));
        char* endp = nullptr;
        long long v = std::strtoll(number.c_str(), &endp, 10);
        if (!number.empty() && *endp == '\0' && v >= 0) {
          d.free_bytes = v;
          continue;
        }
      }
      problem(whole, "unknown option \"" + Shown(opt) + "\" (the one option is free=BYTES)");
    }
  }
}

bool DriveMap::Mapped(char letter) const {
  return At(letter).mapped;
}

HostDrive& DriveMap::At(char letter) {
  int i = Index(letter);
  return i < 0 ? none_ : drives_[i];
}

const HostDrive& DriveMap::At(char letter) const {
  int i = Index(letter);
  return i < 0 ? none_ : drives_[i];
}

char DriveMap::AddDriveAt(const std::string& host_dir) {
  for (int i = 0; i < 26; ++i) {
    if (added_[i] && drives_[i].root == host_dir) return static_cast<char>('A' + i);
  }
  for (int i = 25; i >= 0; --i) {
    if (drives_[i].mapped) continue;
    HostDrive& d = drives_[i];
    d = HostDrive();
    d.mapped = true;
    d.root = host_dir;
    d.real_root = host_dir;
    added_[i] = true;
    return static_cast<char>('A' + i);
  }
  return 0;
}

char DriveMap::DriveOf(std::string_view host_path, std::string* rest) const {
  char best = 0;
  size_t best_len = 0;
  for (int i = 0; i < 26; ++i) {
    const HostDrive& d = drives_[i];
    if (!d.mapped) continue;
    bool holds = false;
    size_t len = 0;
    for (std::string_view root : {std::string_view(d.root), std::string_view(d.real_root)}) {
      bool h;
      size_t l;
      if (root == "/") {
        h = !host_path.empty() && host_path[0] == '/';
        l = 1;
      } else {
        h = !root.empty() && host_path.substr(0, root.size()) == root &&
            (host_path.size() == root.size() || host_path[root.size()] == '/');
        l = root.size() + 1;
      }
      if (h && l > len) {
        holds = true;
        len = l;
      }
    }
    if (holds && (best == 0 || len > best_len)) {
      best = static_cast<char>('A' + i);
      best_len = len;
    }
  }
  if (best && rest) {
    std::string_view r =
        best_len >= host_path.size() ? std::string_view() : host_path.substr(best_len);
    while (!r.empty() && r.front() == '/') r.remove_prefix(1);
    while (!r.empty() && r.back() == '/') r.remove_suffix(1);
    *rest = std::string(r);
  }
  return best;
}

}  // namespace pixo
