/*
 * Puts the built programs where a test wants them, runs them through the test_support runners, and
 * stops a copy midway so that its unfinished target can be seen. For the last,
 * StartBlockedOnOutput hands back a pid and a pipe end, WaitForFileBeingWritten polls that pid's
 * open descriptors, and InterruptBlockedRun must come last, as it closes the pipe and reaps the
 * run.
 */
#include "harness.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace fs = std::filesystem;

namespace pixo::e2e {

std::string BinPath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  std::string in_bin = std::string(PIXO_BIN_DIR) + "/" + std::string(name);
  if (access(in_bin.c_str(), X_OK) == 0) return in_bin;
  return std::string(PIXO_TEST_BIN_DIR) + "/" + std::string(name);
}

std::string InstallProgram(std::string_view name, const std::string& dir) {
  fs::create_directories(dir);
  std::string from = BinPath(name);
  std::string to = dir + "/" + fs::path(from).filename().string();
  // link() fails on a name that exists, and a copy over an earlier hard link would write into the
  // built program itself.
  unlink(to.c_str());
  if (link(from.c_str(), to.c_str()) != 0) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
  }
  return to;
}

std::string InstallPixo(const TempDir& tmp, const std::string& def) {
  std::string program = InstallProgram("pixo", tmp.Path("prog"));
  tmp.Write("prog/pixo.def", def);
  tmp.MakeDir("tmp");
  return program;
}

RunResult Execute(std::string_view program, const RunOptions& options) {
  return test_support::RunProgram(BinPath(program), options);
}

PtyResult ExecuteInPty(std::string_view program, const RunOptions& options,
                       const std::vector<std::string>& keys) {
  test_support::PtyOptions pty;
  pty.keys = keys;
  return test_support::RunInPty(BinPath(program), options, pty);
}

off_t SizeOfFileBeingWritten(pid_t pid, const std::string& dir, bool* unnamed) {
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  const std::string prefix = dir + "/";
  off_t size = -1;
  std::error_code error;
  // Descriptors may come and go while it looks.
  for (const auto& e : std::filesystem::directory_iterator(fds, error)) {
    char link[PATH_MAX];
    const ssize_t n = readlink(e.path().c_str(), link, sizeof link - 1);
    if (n <= 0) continue;
    const std::string target(link, static_cast<size_t>(n));
    if (target.rfind(prefix, 0) != 0) continue;
    const std::string leaf = target.substr(prefix.size());
    // An entry such as "#1234 (deleted)" counts as nameless; both marks are required, so a file
    // merely named "#1234" does not.
    const bool nameless = leaf.rfind('#', 0) == 0 && leaf.find(" (deleted)") != std::string::npos;
    struct stat st;
    // stat follows the /proc link to the open file itself, so it works even where no path leads to
    // that file.
    if ((nameless || leaf.rfind(".pixo-part-", 0) == 0) && stat(e.path().c_str(), &st) == 0) {
      size = st.st_size;
      if (unnamed) *unnamed = nameless;
    }
  }
  return size;
}

pid_t StartBlockedOnOutput(std::string_view program, const RunOptions& options, int* read_end) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  // Without O_NONBLOCK the write that finds the pipe full would hang here, as nobody reads yet;
  // with it, that write fails and ends the loop.
  fcntl(out[1], F_SETFL, O_NONBLOCK);
  const std::string filler(4096, '.');
  while (write(out[1], filler.data(), filler.size()) > 0) {
  }
  // The flag belongs to the open file description, which the child shares: left set, the child's
  // write would fail instead of blocking.
  fcntl(out[1], F_SETFL, 0);
  const pid_t pid = test_support::StartProgram(BinPath(program), options, out[1], -1);
  // While this copy of the write end stayed open, the draining read in InterruptBlockedRun would
  // never meet end of file.
  close(out[1]);
  *read_end = out[0];
  return pid;
}

bool WaitForFileBeingWritten(pid_t pid, const std::string& dir, bool* unnamed) {
  // 12000 rounds of 10 ms sleep give up after about two minutes.
  for (int k = 0; k < 12000; ++k) {
    if (SizeOfFileBeingWritten(pid, dir, unnamed) >= 0) return true;
    if (test_support::ProgramEnded(pid)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int InterruptBlockedRun(pid_t pid, int read_end, int sig) {
  // The signal goes out before the pipe is drained, since draining first would unblock the program
  // and let its copy finish.
  kill(pid, sig);
  char drain[4096];
  while (read(read_end, drain, sizeof drain) > 0) {
  }
  close(read_end);
  return test_support::WaitProgram(pid);
}

bool XattrsWork() {
  TempDir probe;
  std::string file = probe.Write("probe", "");
  return setxattr(file.c_str(), "user.pixo_probe", "1", 1, 0) == 0;
}

std::map<std::string, std::string> BaseEnv(const std::string& drives,
                                           std::map<std::string, std::string> extra) {
  std::map<std::string, std::string> env = {
      {"PIXO_DRIVES", drives}, {"LC_ALL", "C"}, {"TMPDIR", test_support::ProcessTempDir()}};
  // Extras are assigned last, so one named LC_ALL or TMPDIR replaces the default.
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

}  // namespace pixo::e2e
