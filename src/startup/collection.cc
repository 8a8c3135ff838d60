#include "startup/collection.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/sjis.h"
#include "startup/file_sweep.h"
#include "state/diagnostic.h"
#include "state/path_bounds.h"

namespace pixo {

namespace {

// What a directory of the collection holds, in the order it is filed:
// images first, then the archives, each in the mode of its extension.
const std::vector<std::string> kCollectionPatterns = {"*.MAG", "*.PI", "*.FAR", "*.LZH", "*.ZIP"};

std::string Join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!EndsWithSeparator(path)) path += '\\';
  return path + std::string(name);
}

bool HasWildcard(std::string_view path) {
  return path.find_first_of("*?") != std::string_view::npos;
}

using DirKey = std::pair<uint64_t, uint64_t>;

// The directory at path beneath the DOS view; false when there is none.
bool IdentifyDir(RunState& rs, std::string_view path, DirKey* key, bool* is_link) {
  DosFileIdentity id;
  bool link = false;
  if (rs.dos->IdentifyDir(path, &id, &link) != kDosOk) return false;
  *key = {id.volume, id.file};
  if (is_link) *is_link = link;
  return true;
}

// The destination, the temporary base and the work directory: the walk
// never enters them. Asked afresh each time: the destination may be made
// while the run goes on.
bool IsKeptOut(RunState& rs, const DirKey& dir) {
  for (std::string_view kept :
       {rs.options.destination.View(), rs.TmpBase.View(), rs.WorkDir.View()}) {
    DirKey key;
    if (!kept.empty() && IdentifyDir(rs, kept, &key, nullptr) && key == dir) return true;
  }
  return false;
}

// One pattern of the collection. The archive road leaves the path of the
// last archive behind, which a later pattern's images would be filed as.
void SweepOnePattern(RunState& rs, std::string_view pattern, int16_t* start_number) {
  rs.CurrentPath = pattern;
  rs.ArchivePath.Clear();
  SweepPattern(rs, start_number);
}

bool HasMatch(RunState& rs, const std::string& pattern) {
  DosSearchHit hit;
  return rs.dos->FindFirstName(pattern, kMaskEverything, &hit) == kDosOk;
}

// What one search of a directory shows: the directories in it, in name
// order, and the extensions of its files. Taken before its files are
// filed, so that a directory the filing makes there is not entered.
struct Listing {
  std::vector<std::string> dirs;
  std::set<std::string> extensions;
};

Listing ListDirectory(RunState& rs, const std::string& dir) {
  Listing listing;
  DosSearchHit hit;
  // The names and the directory bits; only a directory's attribute word
  // is asked for.
  for (int code = rs.dos->FindFirstName(Join(dir, "*.*"), kMaskEverything, &hit); code == kDosOk;
       code = rs.dos->FindNext(&hit)) {
    if (hit.attr & kAttrDirectory) {
      // As a search for directories alone finds them: hidden and system
      // ones stay out, and so does one that is gone.
      uint16_t attr = 0;
      if (rs.dos->GetAttr(Join(dir, hit.name.View()), &attr) == kDosOk &&
          (attr & (kAttrHidden | kAttrSystem)) == 0) {
        listing.dirs.emplace_back(hit.name.View());
      }
    } else {
      listing.extensions.emplace(SplitPath(hit.name.View()).ext.View());
    }
  }
  std::sort(listing.dirs.begin(), listing.dirs.end());
  return listing;
}

// Whether the pattern name may match in a directory of that listing: the
// collection's *.EXT patterns by the extensions seen, others by a search.
bool MayMatch(RunState& rs, const Listing& listing, const std::string& pattern,
              std::string_view name) {
  if (name.substr(0, 2) == "*." && !HasWildcard(name.substr(2))) {
    return listing.extensions.count(std::string(name.substr(1))) > 0;
  }
  return HasMatch(rs, pattern);
}

class TreeSweep {
 public:
  TreeSweep(RunState& rs, std::vector<std::string> names, bool report_empty_root,
            int16_t* start_number)
      : rs_(rs),
        names_(std::move(names)),
        report_empty_root_(report_empty_root),
        start_number_(start_number) {}

  void Sweep(const std::string& root) {
    DirKey key;
    Listing listing = ListDirectory(rs_, root);
    if (!rs_.options.recursive) {
      listing.dirs.clear();
    } else if (IdentifyDir(rs_, root, &key, nullptr)) {
      visited_.insert(key);
      if (IsKeptOut(rs_, key)) {
        Diagnose(rs_, "the tree " + DosAndHostPath(rs_, root) +
                          " is the destination or the temporary directory itself: only its own "
                          "files are handled, not the directories below it");
        listing.dirs.clear();
      }
    }
    SweepOne(root, listing, report_empty_root_);
    Descend(root, listing.dirs);
  }

 private:
  void SweepDir(const std::string& dir) {
    const Listing listing = ListDirectory(rs_, dir);
    SweepOne(dir, listing, false);
    Descend(dir, listing.dirs);
  }

  void Descend(const std::string& dir, const std::vector<std::string>& below) {
    for (const std::string& name : below) {
      if (rs_.RunEnded) return;
      const std::string path = Join(dir, name);
      DirKey key;
      bool is_link = false;
      if (!IdentifyDir(rs_, path, &key, &is_link)) continue;  // gone meanwhile
      if (is_link) {
        Diagnose(rs_, DosAndHostPath(rs_, path) + " is a link to a directory; it is not followed");
        continue;
      }
      if (IsKeptOut(rs_, key) || !visited_.insert(key).second) continue;
      // Its files' paths must fit whole: SourceDir + an 8.3 name.
      if (path.size() + 1 > static_cast<size_t>(kDirPartBound)) {
        Diagnose(rs_, "the directory " + DosAndHostPath(rs_, path) + " is " +
                          std::to_string(path.size() + 1) + " bytes deep, more than the " +
                          std::to_string(kDirPartBound) +
                          " a DOS directory may have; it and the directories below it are left "
                          "out (give it as an argument of its own)");
        continue;
      }
      SweepDir(path);
    }
  }

  // The patterns in one directory. Patterns that match nothing there are
  // passed over in silence, but for the one the user gave, at its own place.
  void SweepOne(const std::string& dir, const Listing& listing, bool report_empty) {
    for (const std::string& name : names_) {
      if (rs_.RunEnded) return;
      const std::string pattern = Join(dir, name);
      if (!report_empty && !MayMatch(rs_, listing, pattern, name)) continue;
      SweepOnePattern(rs_, pattern, start_number_);
    }
  }

  RunState& rs_;
  const std::vector<std::string> names_;
  const bool report_empty_root_;
  int16_t* const start_number_;  // the -c number until the sweep has used it
  std::set<DirKey> visited_;
};

bool IsDirectory(RunState& rs, std::string_view path) {
  DirKey key;
  return !HasWildcard(path) && IdentifyDir(rs, path, &key, nullptr);
}

// A pattern with -r: its name in every directory of the tree below its
// own, with the default extension as the sweep supplies it.
void SweepPatternTree(RunState& rs, const PathText& pattern, int16_t* start_number) {
  const PathParts parts = SplitPath(pattern.View());
  std::string dir(parts.dir.View());
  if (dir.size() > 3 && EndsWithSeparator(dir)) dir.pop_back();
  std::string name(parts.name.View());
  name += parts.ext.Empty() ? std::string(".MAG") : std::string(parts.ext.View());
  TreeSweep(rs, {name}, true, start_number).Sweep(dir);
}

}  // namespace

void SweepCollection(RunState& rs) {
  // -c counts in the first pattern that lists files, whichever argument
  // that is.
  int16_t start_number = rs.options.start_number;
  for (const PathText& argument : rs.options.file_arguments) {
    if (rs.RunEnded) return;
    if (IsDirectory(rs, argument.View())) {
      TreeSweep(rs, kCollectionPatterns, false, &start_number).Sweep(std::string(argument.View()));
    } else if (rs.options.recursive && HasWildcard(argument.View())) {
      SweepPatternTree(rs, argument, &start_number);
    } else {
      SweepOnePattern(rs, argument.View(), &start_number);
    }
  }
}

}  // namespace pixo
