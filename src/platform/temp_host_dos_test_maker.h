/// The host layer over a new temporary directory, for tests: drives C: and
/// D: are its folders c and d, C: the current one, and the layer starts in
/// it as pixo starts in the directory it is run from. The environment and
/// the working directory are given back at the end.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/host_dos.h"
#include "support/temp_dir.h"

namespace pixo {

class TempHostDos {
 public:
  // c_options: what follows drive C:'s path in PIXO_DRIVES (",free=N").
  explicit TempHostDos(const std::string& c_options = "") {
    tmp_.MakeDir("c");
    tmp_.MakeDir("d");
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("no working directory");
    saved_cwd_ = cwd;
    if (const char* drives = getenv("PIXO_DRIVES")) saved_drives_ = drives;
    const std::string drives = "C=" + tmp_.Path("c") + c_options + ";D=" + tmp_.Path("d");
    setenv("PIXO_DRIVES", drives.c_str(), 1);
    std::filesystem::current_path(tmp_.Path("c"));
    dos_ = CreateHostDos(1, argv_);
  }
  TempHostDos(const TempHostDos&) = delete;
  TempHostDos& operator=(const TempHostDos&) = delete;

  ~TempHostDos() {
    dos_.reset();
    if (chdir(saved_cwd_.c_str()) != 0) perror("chdir back");
    if (saved_drives_) {
      setenv("PIXO_DRIVES", saved_drives_->c_str(), 1);
    } else {
      unsetenv("PIXO_DRIVES");
    }
  }

  Dos& dos() { return *dos_; }
  const test_support::TempDir& tmp() const { return tmp_; }

 private:
  test_support::TempDir tmp_;  // removed, whatever the cases left in it, after the rest
  std::string saved_cwd_;
  std::optional<std::string> saved_drives_;
  char program_[5] = "pixo";
  char* argv_[2] = {program_, nullptr};
  std::unique_ptr<Dos> dos_;
};

}  // namespace pixo
