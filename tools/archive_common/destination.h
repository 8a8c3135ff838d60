/// The destination directory of an extraction and the files written into it.
///
/// An entry is written to a temporary file in the destination and renamed to
/// its name only when it is complete, so a damaged entry or a full disk
/// never leaves a partial file, and a later entry of the same name replaces
/// an earlier one. The files are ordinary files (0666 less the umask): no
/// permission or attribute is taken from the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace archive_common {

class Destination {
 public:
  Destination() = default;
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  /// Opens the host directory `path` (made, with its parents, when missing).
  bool Open(const std::string& path, std::string* error);
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

class EntryFile {
 public:
  explicit EntryFile(const Destination& dest) : dest_(dest) {}
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  /// Creates the temporary file.
  bool Create(std::string* error);
  /// Appends bytes; a full disk is reported as "disk full".
  bool Write(const void* data, size_t size, std::string* error);
  /// Gives the complete file its name, replacing a file of that name, with
  /// the modification time when one is known (seconds since 1970).
  bool Commit(const std::string& name, std::optional<int64_t> mtime, std::string* error);
  /// Removes the temporary file (nothing when committed).
  void Discard();

 private:
  const Destination& dest_;
  int fd_ = -1;
  std::string temp_name_;
};

}  // namespace archive_common
