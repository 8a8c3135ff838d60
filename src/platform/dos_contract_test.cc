// The contract of src/testing/dos_contract.h on every implementation: the
// in-memory DOS, the host layer over a temporary directory, and the
// dry-run view over each of them.
#include "testing/dos_contract.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/host_dos.h"
#include "platform/memory_dos.h"
#include "platform/overlay_dos.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

namespace fs = std::filesystem;

class MemoryDosMaker {
 public:
  MemoryDosMaker() {
    dos_.AddDrive('D');
    dos_.SetFreeBytes('C', kContractFreeBytes);
  }
  Dos& dos() { return dos_; }

 private:
  MemoryDos dos_;
};

// Drives C: and D: are two folders of a new temporary directory, C: the
// current one; the layer starts in it as pixo starts in the directory it is
// run from.
class HostDosMaker {
 public:
  HostDosMaker() {
    tmp_.MakeDir("c");
    tmp_.MakeDir("d");
    char cwd[PATH_MAX];
    if (!getcwd(cwd, sizeof cwd)) throw std::runtime_error("no working directory");
    saved_cwd_ = cwd;
    if (const char* drives = getenv("PIXO_DRIVES")) saved_drives_ = drives;
    std::string drives = "C=" + tmp_.Path("c") + ",free=" + std::to_string(kContractFreeBytes) +
                         ";D=" + tmp_.Path("d");
    setenv("PIXO_DRIVES", drives.c_str(), 1);
    fs::current_path(tmp_.Path("c"));
    dos_ = CreateHostDos(1, argv_);
  }

  ~HostDosMaker() {
    dos_.reset();
    if (chdir(saved_cwd_.c_str()) != 0) perror("contract: chdir back");
    if (saved_drives_) {
      setenv("PIXO_DRIVES", saved_drives_->c_str(), 1);
    } else {
      unsetenv("PIXO_DRIVES");
    }
  }

  Dos& dos() { return *dos_; }

 private:
  test_support::TempDir tmp_;  // removed, whatever the cases left in it, after the rest
  std::string saved_cwd_;
  std::optional<std::string> saved_drives_;
  char program_[5] = "pixo";
  char* argv_[2] = {program_, nullptr};
  std::unique_ptr<Dos> dos_;
};

// The dry-run view over a fresh DOS of another maker. What the cases make
// stays in the view: the DOS below must still be empty at the end.
template <class LowerMaker>
class OverlayDosMaker {
 public:
  OverlayDosMaker() : view_(lower_.dos()) {}
  ~OverlayDosMaker() {
    for (const char* everything : {"C:\\*.*", "D:\\*.*"}) {
      DosSearchHit hit;
      int code = lower_.dos().FindFirst(everything, kMaskEverything, &hit);
      EXPECT_NE(code, kDosOk) << "the view wrote " << hit.name.View() << " below it";
    }
  }
  Dos& dos() { return view_; }

 private:
  LowerMaker lower_;
  OverlayDos view_;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, DosContractTest, MemoryDosMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Host, DosContractTest, HostDosMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(OverlayOnMemory, DosContractTest, OverlayDosMaker<MemoryDosMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(OverlayOnHost, DosContractTest, OverlayDosMaker<HostDosMaker>);

}  // namespace
}  // namespace pixo
