/// Temporary host directories for tests, end-to-end tests and fuzz targets.
///
/// A TempDir is made with mkdtemp under the temporary base and removed with
/// everything in it when it goes, read-only directories included. The base
/// is $PIXO_TEST_TMP when set, else $TMPDIR, else /tmp.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

/// The folder temporary directories are made in.
std::string TempBase();

class TempDir {
 public:
  /// Throws std::runtime_error when the directory cannot be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  /// The absolute host path of the directory, or of rel inside it.
  std::string Path(std::string_view rel = {}) const;
  /// Writes raw bytes to rel (parent directories made as needed); returns
  /// the absolute path. Throws when the file cannot be written.
  std::string Write(std::string_view rel, std::string_view bytes) const;
  std::string WriteBytes(std::string_view rel, const std::vector<uint8_t>& bytes) const;
  /// Makes the directory rel with its parents; returns the absolute path.
  std::string MakeDir(std::string_view rel) const;
  /// The bytes of rel; empty when it cannot be read.
  std::string Read(std::string_view rel) const;
  /// Whether rel exists (a dangling link counts).
  bool Exists(std::string_view rel) const;

 private:
  std::string root_;
};

/// Reads a whole host file; empty when it cannot be read.
std::string ReadFile(const std::string& path);

/// Sets the access and modification times of path (a link itself, not what
/// it names) to when, in whole seconds. Throws when they cannot be set.
void SetModificationTime(const std::string& path, time_t when);

/// A directory of this test process's own, made on first use and removed
/// when the process ends: the TMPDIR of the programs a test runs, so that
/// two tests running at once cannot meet in a shared temporary folder.
const std::string& ProcessTempDir();

}  // namespace test_support
