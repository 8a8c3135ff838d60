/// Test tooling for the archivers: temporary directories, running a program
/// with captured output, and the files of a tree taken flat.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace archivers_testing {

/// A fresh directory under $TMPDIR (or /tmp), removed with its contents.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  /// path()/rel, with the parent directories of a file written by Write.
  std::string Path(const std::string& rel) const { return path_ + "/" + rel; }
  std::string Write(const std::string& rel, const std::string& bytes) const;

 private:
  std::string path_;
};

struct RunResult {
  int status = -1;  // exit status, 128 + signal when killed
  std::string out;
  std::string err;
};

struct RunOptions {
  std::string cwd;                     // empty: the test's own
  long file_size_limit = -1;           // bytes (RLIMIT_FSIZE): simulates a full disk
  std::vector<std::string> extra_env;  // NAME=VALUE added to the environment
};

/// Runs program with args and waits for it.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     const RunOptions& options = {});

std::string ReadFile(const std::string& path);

/// Every regular file below dir, keyed by its file name alone (a later
/// duplicate in name order overwrites an earlier one); symbolic links are
/// not followed.
std::map<std::string, std::string> FlatFiles(const std::string& dir);

/// Every entry below dir (files, directories, links), relative paths.
std::vector<std::string> AllEntries(const std::string& dir);

}  // namespace archivers_testing
