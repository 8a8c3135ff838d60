/// The DOS view of host directories: each entry's short name, cached per
/// host directory.
///
/// A host directory that DOS looks into is read once into a list of (host
/// name, short name) sorted by short name and searched by binary search; a
/// second index finds the short name of a host name. The listing is reread
/// when the directory's modification time (or identity) changes, or when
/// the layer itself deletes or renames something in it; a listing read
/// within 50 ms of the directory's last change is read again, since a
/// change in the same clock tick leaves the time unchanged. What the layer
/// itself adds to a directory whose listing it trusts is added to the
/// listing instead of making it stale, so that filing thousands of files
/// into one directory does not read it again for each of them. Lookups of
/// plain names try one stat of the upper-case host name before the cache is
/// consulted (see host_resolve.h), so the listing is only read when a name
/// is not found that way.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace pixo {

struct HostEntry {
  std::string host;        // the host name, UTF-8 bytes
  std::string short_name;  // its 8.3 name in Shift-JIS, upper case
  bool is_dir = false;
};

/// Gives each entry its short name. A host name whose Shift-JIS form is a
/// valid 8.3 name keeps that name upper-cased; of entries that would show
/// the same short name the first in host byte order keeps it. Every other
/// entry gets PREFIX~XYZ.EXT: up to four bytes of its base, three base-36
/// digits of a hash of the host name, up to three bytes of its extension.
/// The result is sorted by short name.
std::vector<HostEntry> AssignShortNames(std::vector<HostEntry> entries);

class DirCache {
 public:
  /// The entries of a host directory sorted by short name; empty when the
  /// directory cannot be read. Entries that are neither regular files nor
  /// directories (after following links) are left out.
  const std::vector<HostEntry>& Entries(const std::string& dir);
  /// The entry with this (upper-case) short name; nullptr when none.
  const HostEntry* FindShort(const std::string& dir, std::string_view short_name);
  /// The entry with this host name; nullptr when none.
  const HostEntry* FindHost(const std::string& dir, std::string_view host_name);
  /// Marks the listing of dir stale: the layer changed it.
  void Changed(const std::string& dir);
  /// The layer has just made host_name in dir (a new entry, not one it
  /// replaced): the entry joins a trusted listing under its plain short
  /// name, which keeps the listing as it would be read. Where that cannot
  /// be told (no trusted listing, no plain short name) the listing is
  /// marked stale, as Changed does.
  void Added(const std::string& dir, const std::string& host_name, bool is_dir);
  /// How often a directory was read (for tests and benchmarks).
  int Reads() const { return reads_; }

 private:
  struct Listing {
    timespec mtime{};
    dev_t dev = 0;
    ino_t ino = 0;
    bool stale = true;
    bool racy = false;  // read too soon after a change to trust its time
    std::vector<HostEntry> by_short;
    std::vector<size_t> by_host;  // indices into by_short, in host name order
    // Entries the layer added since the read, sorted by short name; kept
    // apart so that an addition costs no move of a large listing, and
    // merged into by_short when the whole listing is asked for.
    std::vector<HostEntry> added;
  };
  Listing& Fresh(const std::string& dir);
  static void Merge(Listing& l);

  std::unordered_map<std::string, Listing> listings_;
  int reads_ = 0;
};

}  // namespace pixo
