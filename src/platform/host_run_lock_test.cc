// The run lock on the host: flock held by another process, dropped when it
// dies.
#include "platform/host_run_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/dos.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

// A lock file path in a fresh directory; at the end the locks go and the
// directory with them.
class TempLockPath {
 public:
  ~TempLockPath() { ReleaseHostLocks(); }
  std::string path() const { return dir_.Path("$pixo$.lck"); }

 private:
  test_support::TempDir dir_;
};

// A child that takes the lock and tells the parent through a pipe; it then
// holds it until it is killed or until *finish (when given) is closed, when
// it ends as a run does.
pid_t ChildHoldingLock(const std::string& path, int* finish = nullptr) {
  int ready[2], done[2];
  if (pipe(ready) != 0 || pipe(done) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    close(done[1]);
    char ok = LockHostFile(path, false) == kDosOk ? 'y' : 'n';
    if (write(ready[1], &ok, 1) != 1) _exit(1);
    char byte;
    while (read(done[0], &byte, 1) > 0) {
    }
    ReleaseHostLocks();
    _exit(0);
  }
  close(ready[1]);
  close(done[0]);
  if (finish) {
    *finish = done[1];
  }  // otherwise the write end stays open until the test process ends
  char ok = 0;
  if (read(ready[0], &ok, 1) != 1 || ok != 'y') pid = -1;
  close(ready[0]);
  return pid;
}

TEST(LockHostFileTest, AFreeLockIsTakenAndTheFileMade) {
  TempLockPath temp;
  std::string path = temp.path();
  EXPECT_EQ(LockHostFile(path, false), kDosOk);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  EXPECT_EQ(LockHostFile(path, false), kDosOk) << "this process holds it already";
}

TEST(LockHostFileTest, AnotherProcessHoldingItIsALockViolationUntilItDies) {
  TempLockPath temp;
  std::string path = temp.path();
  pid_t holder = ChildHoldingLock(path);
  ASSERT_GT(holder, 0);
  EXPECT_EQ(LockHostFile(path, false), kDosLockViolation);

  // A waiting lock is granted as soon as the holder is killed.
  std::thread killer([holder] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(holder, SIGKILL);
  });
  EXPECT_EQ(LockHostFile(path, true), kDosOk);
  killer.join();
  waitpid(holder, nullptr, 0);
}

TEST(LockHostFileTest, ARunThatEndsRemovesItsLockFileAndTheWaiterTakesAFreshOne) {
  TempLockPath temp;
  std::string path = temp.path();
  int finish = -1;
  pid_t holder = ChildHoldingLock(path, &finish);
  ASSERT_GT(holder, 0);
  std::thread ender([finish] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    close(finish);
  });
  // The waiter was queued on the file that the holder removes as it ends.
  EXPECT_EQ(LockHostFile(path, true), kDosOk);
  ender.join();
  waitpid(holder, nullptr, 0);
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << "the waiter holds a file that is named";

  // A third run, with a file of its own on that path, finds it held.
  int other = open(path.c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
  close(other);

  ReleaseHostLocks();
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST(LockHostFileTest, ALockFileThatCannotBeMadeIsReported) {
  EXPECT_NE(LockHostFile("/nonexistent-dir-of-pixo/$pixo$.lck", false), kDosOk);
  EXPECT_NE(LockHostFile("/nonexistent-dir-of-pixo/$pixo$.lck", false), kDosLockViolation);
}

}  // namespace
}  // namespace pixo
