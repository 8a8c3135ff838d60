#include "platform/host_held_closes.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/temp_host_dos_test_maker.h"

namespace pixo {
namespace {

bool IsOpen(int fd) {
  return fcntl(fd, F_GETFD) != -1;
}

std::vector<int> OpenNull(int count) {
  std::vector<int> fds;
  for (int k = 0; k < count; ++k) fds.push_back(open("/dev/null", O_RDONLY | O_CLOEXEC));
  for (int fd : fds) EXPECT_GE(fd, 0);
  return fds;
}

std::string RealPath(const std::string& path) {
  char real[PATH_MAX];
  return realpath(path.c_str(), real) ? real : path;
}

// The descriptors of this process that lead to host_path.
int DescriptorsOf(const std::string& host_path) {
  int found = 0;
  for (int fd = 0; fd < 4096; ++fd) {
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    link[n] = '\0';
    if (std::string(link).rfind(host_path, 0) == 0) ++found;
  }
  return found;
}

TEST(HeldClosesTest, HeldDescriptorsStayOpenUntilTheBatchIsClosed) {
  std::vector<int> fds = OpenNull(6);
  HeldCloses held(16);
  // Every other one: the ones between are not the batch's and stay open.
  for (size_t k = 0; k < fds.size(); k += 2) held.Hold(fds[k]);
  held.Hold(-1);  // a handle that was never opened holds nothing
  EXPECT_EQ(held.Held(), 3u);
  for (int fd : fds) EXPECT_TRUE(IsOpen(fd)) << fd;
  held.CloseAll();
  EXPECT_EQ(held.Held(), 0u);
  for (size_t k = 0; k < fds.size(); ++k) {
    EXPECT_EQ(IsOpen(fds[k]), k % 2 == 1) << fds[k];
    if (k % 2 == 1) close(fds[k]);
  }
}

TEST(HeldClosesTest, AFullBatchIsClosedAtOnceAndTheRestAtTheEnd) {
  std::vector<int> fds = OpenNull(5);
  {
    HeldCloses held(3);
    for (int fd : fds) held.Hold(fd);
    // The third closed the first three; the other two wait for the end.
    for (size_t k = 0; k < fds.size(); ++k) EXPECT_EQ(IsOpen(fds[k]), k >= 3) << k;
  }
  for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << fd;
}

TEST(HeldClosesTest, HoldsAFewPerCentOfTheLimitOfOpenFiles) {
  const struct {
    unsigned long long limit;
    size_t held;
  } cases[] = {{0, 1}, {16, 1}, {64, 2}, {256, 8}, {1024, 32}, {1048576, 32}};
  for (const auto& c : cases) EXPECT_EQ(HeldClosesFor(c.limit), c.held) << c.limit;
}

// Through the host layer: files read and closed keep few descriptors, and
// none once the file is erased or a program has run.
class HostHeldClosesTest : public testing::Test {
 protected:
  Dos& dos() { return host_.dos(); }
  void ReadAndClose(const std::string& dos_path) {
    DosHandle handle = -1;
    ASSERT_EQ(dos().OpenRead(dos_path, &handle), kDosOk) << dos_path;
    char buffer[16];
    uint16_t done = 0;
    ASSERT_EQ(dos().Read(handle, buffer, sizeof buffer, &done), kDosOk);
    ASSERT_EQ(dos().Close(handle), kDosOk);
  }
  TempHostDos host_;
};

TEST_F(HostHeldClosesTest, ManyFilesReadKeepABatchOfDescriptorsAtMost) {
  const std::string dir = RealPath(host_.tmp().Path("c"));
  for (int k = 0; k < 100; ++k) {
    const std::string name = "F" + std::to_string(k) + ".MAG";
    host_.tmp().Write("c/" + name, "MAKI02  header");
    ReadAndClose("C:\\" + name);
  }
  EXPECT_LE(DescriptorsOf(dir + "/F"), 32);
}

TEST_F(HostHeldClosesTest, NoDescriptorOfAFileOutlivesItsErase) {
  const std::string dir = RealPath(host_.tmp().Path("c"));
  host_.tmp().Write("c/CAT.MAG", "MAKI02  header");
  host_.tmp().Write("c/DOG.MAG", "MAKI02  header");
  ReadAndClose("C:\\CAT.MAG");
  ReadAndClose("C:\\DOG.MAG");
  ASSERT_EQ(dos().DeleteFile("C:\\CAT.MAG"), kDosOk);
  // A file system that keeps an erased file while it is open (NFS, SMB)
  // would leave it behind: nothing of it, nor of the other, stays open.
  EXPECT_EQ(DescriptorsOf(dir + "/CAT.MAG"), 0);
  EXPECT_EQ(DescriptorsOf(dir + "/DOG.MAG"), 0);
}

}  // namespace
}  // namespace pixo
