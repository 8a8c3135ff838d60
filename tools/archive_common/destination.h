/// The destination directory of an extraction and the files written into it.
///
/// An entry is written to a temporary file in the destination and renamed to
/// its name only when it is complete, so a damaged entry or a full disk
/// never leaves a partial file, and a later entry of the same name replaces
/// an earlier one. The files are readable by their owner alone (0600): an
/// archive is most often unpacked into a temporary directory on its way to
/// be filed, where others may look. No permission or attribute is taken
/// from the archive.
///
/// An archive may not fill the disk: the destination's file system keeps a
/// bound free (64 MiB, or a tenth of the file system where that is less;
/// PIXO_UNPACK_KEEP_FREE gives another), checked before each entry against
/// its declared size and every megabyte while it is written, since the
/// declared sizes can lie. Once the bound is reached the archive is
/// stopped: the caller removes what it extracted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace archive_common {

/// The variable that sets the bytes to keep free: a number of bytes, or of
/// K, M or G (binary units) with that letter; 0 for no bound.
inline constexpr char kKeepFreeVariable[] = "PIXO_UNPACK_KEEP_FREE";

/// The value of kKeepFreeVariable in bytes; false for a value that is no
/// size.
bool ParseKeepFree(std::string_view text, uint64_t* bytes);

class Destination {
 public:
  Destination() = default;
  ~Destination();
  Destination(const Destination&) = delete;
  Destination& operator=(const Destination&) = delete;

  /// Opens the host directory `path` (made, with its parents, when missing)
  /// and takes the bound to keep free on its file system.
  bool Open(const std::string& path, std::string* error);
  int fd() const { return fd_; }
  uint64_t keep_free() const { return keep_free_; }

  /// Whether `size` more bytes leave the bound free. Otherwise the archive
  /// is stopped and *error says why.
  bool Admits(uint64_t size, std::string* error);
  bool stopped() const { return stopped_; }

  /// Where the bytes free on the destination's file system come from: the
  /// file system itself unless a test gives a measure of its own, so that
  /// the bound shows without filling a shared disk. Empty: not known.
  void SetFreeBytesSource(std::function<std::optional<uint64_t>()> source) {
    free_bytes_ = std::move(source);
  }

  /// Removes every file this extraction gave a name to.
  void RemoveCommitted();

 private:
  friend class EntryFile;

  std::optional<uint64_t> FreeBytes() const;

  int fd_ = -1;
  uint64_t keep_free_ = 0;
  bool stopped_ = false;
  std::function<std::optional<uint64_t>()> free_bytes_;
  std::vector<std::string> committed_;
};

class EntryFile {
 public:
  explicit EntryFile(Destination& dest) : dest_(dest) {}
  ~EntryFile() { Discard(); }
  EntryFile(const EntryFile&) = delete;
  EntryFile& operator=(const EntryFile&) = delete;

  /// Creates the temporary file.
  bool Create(std::string* error);
  /// Appends bytes; a full disk is reported as "disk full", the bound to
  /// keep free as the stop of the archive.
  bool Write(const void* data, size_t size, std::string* error);
  /// Gives the complete file its name, replacing a file of that name, with
  /// the modification time when one is known (seconds since 1970).
  bool Commit(const std::string& name, std::optional<int64_t> mtime, std::string* error);
  /// Removes the temporary file (nothing when committed).
  void Discard();

 private:
  Destination& dest_;
  int fd_ = -1;
  std::string temp_name_;
  size_t unchecked_ = 0;  // bytes written since the free space was last looked at
};

}  // namespace archive_common
