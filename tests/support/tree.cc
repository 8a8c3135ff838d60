#include "tree.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "temp_dir.h"

namespace fs = std::filesystem;

namespace test_support {

std::string ListTree(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> lines;  // (path, line)
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), dir).string();
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) {
      lines.emplace_back(rel, "l " + fs::read_symlink(it->path(), ec).string() + " " + rel);
    } else if (S_ISDIR(st.st_mode)) {
      lines.emplace_back(rel, "d " + std::string(mode) + " " + rel + "/");
    } else {
      lines.emplace_back(rel,
                         "f " + std::string(mode) + " " + std::to_string(st.st_size) + " " + rel);
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l.second + "\n";
  return out;
}

std::string TreeState(const std::string& dir, const std::vector<std::string>& skip,
                      DirectoryStamps directories) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), dir).string();
    if (std::find(skip.begin(), skip.end(), rel) != skip.end()) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    char value[64];
    ssize_t n = lgetxattr(it->path().c_str(), "user.DOSATTRIB", value, sizeof value);
    std::string attributes = n > 0 ? std::string(value, static_cast<size_t>(n)) : "-";
    // A hash of the bytes: a changed byte shows without the file in the
    // line. The library's own hash, since the tree often holds installed
    // programs of megabytes, which a loop of this build's takes long over.
    uint64_t hash = 0;
    if (S_ISREG(st.st_mode)) hash = std::hash<std::string>{}(ReadFile(it->path().string()));
    char line[512];
    if (S_ISDIR(st.st_mode) && directories == DirectoryStamps::kLeftOut) {
      std::snprintf(line, sizeof line, "%s %o %s", rel.c_str(), static_cast<unsigned>(st.st_mode),
                    attributes.c_str());
    } else {
      std::snprintf(line, sizeof line, "%s %o %lld %lld.%09ld %s %016llx", rel.c_str(),
                    static_cast<unsigned>(st.st_mode), static_cast<long long>(st.st_size),
                    static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec,
                    attributes.c_str(), static_cast<unsigned long long>(hash));
    }
    lines.emplace_back(line);
    if (S_ISLNK(st.st_mode)) {
      std::error_code unread;  // apart from ec, which ends the walk
      lines.back() += " -> " + fs::read_symlink(it->path(), unread).string();
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

std::map<std::string, std::string> FlatFiles(const std::string& dir) {
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_regular_file() && !e.is_symlink()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  std::map<std::string, std::string> result;
  for (const auto& f : files) result[f.filename().string()] = ReadFile(f.string());
  return result;
}

std::vector<std::string> AllEntries(const std::string& dir) {
  std::vector<std::string> result;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    result.push_back(fs::relative(e.path(), dir).string());
  }
  std::sort(result.begin(), result.end());
  return result;
}

}  // namespace test_support
