/*
 * Turns command line arguments into the list of a sheet's tiles. A file becomes one entry; a
 * directory is read, filtered by extension and sorted by itself, so the order of the arguments is
 * kept. With folders, a file is first replaced by the directory that holds it.
 */
#include "sheet_entries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pixoview {

namespace {

// Changes ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

std::string LastComponent(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// Name order as a DOS listing sorts it: case does not count, then bytes.
bool NameBefore(const SheetEntry& a, const SheetEntry& b) {
  // Names that differ only in case fall back to bytes, so A.MAG comes before a.mag.
  const std::string ua = Upper(a.name), ub = Upper(b.name);
  return ua != ub ? ua < ub : a.name < b.name;
}

}  // namespace

bool HasPictureExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".MAG" alone is refused.
  if (dot == std::string::npos || dot == 0) return false;
  const std::string ext = Upper(name.substr(dot + 1));
  return ext == "MAG" || ext == "PI" || ext == "FAR";
}

std::vector<SheetEntry> CollectSheetEntries(const std::vector<std::string>& args, bool folders,
                                            std::vector<std::string>* errors) {
  std::vector<SheetEntry> entries;
  std::string previous_folder;
  for (std::string arg : args) {
    struct stat st;
    // A path that stat cannot find counts as a file.
    const bool is_dir = stat(arg.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (folders && !is_dir) {
      const size_t slash = arg.rfind('/');
      // "pics/A.MAG" gives "pics", "/A.MAG" gives "/" and "A.MAG" gives ".".
      arg = slash == std::string::npos ? "." : slash == 0 ? "/" : arg.substr(0, slash);
      // Only repeats in a row are dropped: files from a, b, a list a twice.
      if (arg == previous_folder) continue;
      previous_folder = arg;
    } else if (!is_dir) {
      // Not a directory: its own tile, and its own line when it cannot be read.
      entries.push_back(SheetEntry{arg, LastComponent(arg)});
      continue;
    }
    DIR* dir = opendir(arg.c_str());
    if (dir == nullptr) {
      errors->push_back(arg + ": " + std::strerror(errno));
      continue;
    }
    std::vector<SheetEntry> found;
    const std::string prefix = arg == "." ? "" : arg.ends_with('/') ? arg : arg + "/";
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == ".." || !HasPictureExtension(name)) continue;
      if (e->d_type == DT_DIR) continue;
      found.push_back(SheetEntry{prefix + name, name});
    }
    closedir(dir);
    std::sort(found.begin(), found.end(), NameBefore);
    entries.insert(entries.end(), found.begin(), found.end());
  }
  return entries;
}

}  // namespace pixoview
