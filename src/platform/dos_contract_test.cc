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
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/host_dos.h"
#include "platform/memory_dos.h"
#include "platform/overlay_dos.h"
#include "platform/temp_host_dos_test_maker.h"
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
  void MakeLinkedDir(std::string_view target, std::string_view link) {
    dos_.AddDir(target);
    dos_.AddLink(link, target);
  }
  void MakeLinkedFile(std::string_view target, std::string_view link, std::string_view bytes) {
    dos_.AddFile(target, bytes);
    dos_.AddLink(link, target);
  }

 private:
  MemoryDos dos_;
};

// The host layer over a temporary directory, C: reporting the contract's
// free bytes.
class HostDosMaker {
 public:
  HostDosMaker() : host_(",free=" + std::to_string(kContractFreeBytes)) {}
  Dos& dos() { return host_.dos(); }
  // C:\NAME is the folder c/NAME.
  void MakeLinkedDir(std::string_view target, std::string_view link) {
    const fs::path c = host_.tmp().Path("c");
    fs::create_directory(c / std::string(target.substr(3)));
    fs::create_directory_symlink(std::string(target.substr(3)), c / std::string(link.substr(3)));
  }
  void MakeLinkedFile(std::string_view target, std::string_view link, std::string_view bytes) {
    const fs::path c = host_.tmp().Path("c");
    host_.tmp().Write("c/" + std::string(target.substr(3)), std::string(bytes));
    fs::create_symlink(std::string(target.substr(3)), c / std::string(link.substr(3)));
  }

 private:
  TempHostDos host_;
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
      for (int code = lower_.dos().FindFirst(everything, kMaskEverything, &hit); code == kDosOk;
           code = lower_.dos().FindNext(&hit)) {
        const std::string name(hit.name.View());
        EXPECT_TRUE(made_below_.count(name) > 0) << "the view wrote " << name << " below it";
      }
    }
  }
  Dos& dos() { return view_; }
  // Below the view, where the host keeps its links.
  void MakeLinkedDir(std::string_view target, std::string_view link) {
    lower_.MakeLinkedDir(target, link);
    made_below_.insert(std::string(target.substr(3)));
    made_below_.insert(std::string(link.substr(3)));
  }
  void MakeLinkedFile(std::string_view target, std::string_view link, std::string_view bytes) {
    lower_.MakeLinkedFile(target, link, bytes);
    made_below_.insert(std::string(target.substr(3)));
    made_below_.insert(std::string(link.substr(3)));
  }

 private:
  LowerMaker lower_;
  OverlayDos view_;
  std::set<std::string> made_below_;  // by the maker, not by the view
};

INSTANTIATE_TYPED_TEST_SUITE_P(Memory, DosContractTest, MemoryDosMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(Host, DosContractTest, HostDosMaker);
INSTANTIATE_TYPED_TEST_SUITE_P(OverlayOnMemory, DosContractTest, OverlayDosMaker<MemoryDosMaker>);
INSTANTIATE_TYPED_TEST_SUITE_P(OverlayOnHost, DosContractTest, OverlayDosMaker<HostDosMaker>);

}  // namespace
}  // namespace pixo
