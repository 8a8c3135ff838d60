#include "harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace pixo::e2e {

namespace {

using Clock = std::chrono::steady_clock;

std::string TempBase() {
  const char* base = std::getenv("PIXO_E2E_TMP");
  return base && *base ? base : "/tmp";
}

// argv and envp arrays for exec; the strings live in the vectors given.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

struct ChildSpec {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> envp;
  std::string cwd;
};

ChildSpec MakeSpec(std::string_view program, const RunOptions& options) {
  ChildSpec spec;
  spec.path = BinPath(program);
  spec.argv.push_back(spec.path);
  for (const std::string& a : options.args) spec.argv.push_back(a);
  for (const auto& [name, value] : options.env) spec.envp.push_back(name + "=" + value);
  spec.cwd = options.cwd;
  return spec;
}

// In the child after fork: change directory and exec; never returns.
[[noreturn]] void ExecChild(ChildSpec& spec) {
  if (!spec.cwd.empty() && chdir(spec.cwd.c_str()) != 0) {
    dprintf(2, "harness: cannot enter %s: %s\n", spec.cwd.c_str(), std::strerror(errno));
    _exit(126);
  }
  signal(SIGPIPE, SIG_DFL);
  std::vector<char*> argv = CStrings(spec.argv);
  std::vector<char*> envp = CStrings(spec.envp);
  execve(spec.path.c_str(), argv.data(), envp.data());
  dprintf(2, "harness: cannot run %s: %s\n", spec.path.c_str(), std::strerror(errno));
  _exit(127);
}

void SetStatus(int wstatus, int* status, int* sig) {
  if (WIFEXITED(wstatus)) {
    *status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    *sig = WTERMSIG(wstatus);
    *status = 128 + *sig;
  }
}

int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Reads what is there from fd into out; false at end of file or error.
bool Drain(int fd, std::string* out) {
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    out->append(buf, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

bool Canonical(int slave) {
  termios t{};
  return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

}  // namespace

TempDir::TempDir() {
  std::string pattern = TempBase() + "/pixo-e2e-XXXXXX";
  if (!mkdtemp(pattern.data())) throw std::runtime_error("harness: cannot make " + pattern);
  root_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Read-only directories left by a test must not stop the removal.
  for (auto it = fs::recursive_directory_iterator(root_, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
  }
  fs::remove_all(root_, ec);
}

std::string TempDir::Path(std::string_view rel) const {
  return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

std::string TempDir::Write(std::string_view rel, std::string_view bytes) const {
  std::string path = Path(rel);
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!f) throw std::runtime_error("harness: cannot write " + path);
  return path;
}

std::string TempDir::MakeDir(std::string_view rel) const {
  std::string path = Path(rel);
  fs::create_directories(path);
  return path;
}

std::string TempDir::Read(std::string_view rel) const {
  return ReadFile(Path(rel));
}

bool TempDir::Exists(std::string_view rel) const {
  struct stat st;
  return lstat(Path(rel).c_str(), &st) == 0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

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
  unlink(to.c_str());
  if (link(from.c_str(), to.c_str()) != 0) {
    fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
  }
  return to;
}

RunResult Execute(std::string_view program, const RunOptions& options) {
  RunResult result;
  ChildSpec spec = MakeSpec(program, options);
  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      (options.stdin_bytes && pipe2(in_pipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("harness: pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("harness: fork failed");
  if (pid == 0) {
    // A session of its own: no controlling terminal, so /dev/tty does not
    // open, and one process group to kill at the timeout.
    setsid();
    int in = options.stdin_bytes ? in_pipe[0] : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    ExecChild(spec);
  }
  close(out_pipe[1]);
  close(err_pipe[1]);
  int in_fd = -1;
  size_t in_done = 0;
  if (options.stdin_bytes) {
    close(in_pipe[0]);
    in_fd = in_pipe[1];
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
    if (options.stdin_bytes->empty()) {
      close(in_fd);
      in_fd = -1;
    }
  }
  // Writing into a pipe whose reader has gone must not end the harness.
  signal(SIGPIPE, SIG_IGN);

  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  bool out_open = true, err_open = true;
  while (out_open || err_open) {
    pollfd fds[3];
    int n = 0;
    int out_at = -1, err_at = -1, in_at = -1;
    if (out_open) fds[out_at = n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[err_at = n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[in_at = n++] = {in_fd, POLLOUT, 0};
    int left = RemainingMs(deadline);
    if (left == 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      break;
    }
    if (poll(fds, static_cast<nfds_t>(n), left) < 0 && errno != EINTR) break;
    if (out_at >= 0 && fds[out_at].revents) out_open = Drain(out_pipe[0], &result.out);
    if (err_at >= 0 && fds[err_at].revents) err_open = Drain(err_pipe[0], &result.err);
    if (in_at >= 0 && fds[in_at].revents) {
      const std::string& bytes = *options.stdin_bytes;
      ssize_t w = write(in_fd, bytes.data() + in_done, bytes.size() - in_done);
      if (w > 0) in_done += static_cast<size_t>(w);
      if ((w < 0 && errno != EAGAIN && errno != EINTR) || in_done == bytes.size()) {
        close(in_fd);
        in_fd = -1;
      }
    }
  }
  if (in_fd >= 0) close(in_fd);
  close(out_pipe[0]);
  close(err_pipe[0]);
  int wstatus = 0;
  if (result.timed_out) kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  // The pipes can close before the child ends (it closed them itself).
  while (true) {
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (RemainingMs(deadline) == 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  SetStatus(wstatus, &result.status, &result.signal);
  return result;
}

PtyResult ExecuteInPty(std::string_view program, const RunOptions& options,
                       const std::vector<std::string>& keys) {
  PtyResult result;
  ChildSpec spec = MakeSpec(program, options);
  int master = -1, slave = -1;
  winsize size{24, 80, 0, 0};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("harness: openpty failed");
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios before{};
  tcgetattr(slave, &before);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("harness: fork failed");
  if (pid == 0) {
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    ExecChild(spec);
  }
  // The harness keeps the slave open, so the mode can be read after the
  // child has gone and no hang-up reaches the master early.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  fcntl(master, F_SETFL, O_NONBLOCK);
  int wstatus = 0;
  bool exited = false;
  size_t next_key = 0;
  Clock::time_point key_wait_start = Clock::now();
  bool key_sent_waiting_restore = false;
  Clock::time_point sent_at{};
  while (true) {
    while (true) {
      char buf[4096];
      ssize_t n = read(master, buf, sizeof buf);
      if (n <= 0) break;
      result.screen.append(buf, static_cast<size_t>(n));
    }
    if (!exited) {
      pid_t w = waitpid(pid, &wstatus, WNOHANG);
      if (w == pid) exited = true;
    }
    if (exited) {
      // Take what is still in the terminal's buffer.
      char buf[4096];
      ssize_t n;
      while ((n = read(master, buf, sizeof buf)) > 0)
        result.screen.append(buf, static_cast<size_t>(n));
      break;
    }
    if (RemainingMs(deadline) == 0) {
      result.timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      break;
    }
    if (next_key < keys.size()) {
      if (key_sent_waiting_restore) {
        // Once the program has taken the key, give it a moment to restore
        // the mode, so the next key waits for the next raw read.
        int pending = 0;
        ioctl(slave, FIONREAD, &pending);
        if (pending > 0) sent_at = Clock::now();
        if (Canonical(slave) || Clock::now() - sent_at > std::chrono::milliseconds(300)) {
          key_sent_waiting_restore = false;
          key_wait_start = Clock::now();
        }
      } else if (!Canonical(slave) ||
                 Clock::now() - key_wait_start > std::chrono::milliseconds(3000)) {
        const std::string& key = keys[next_key++];
        ssize_t w = write(master, key.data(), key.size());
        (void)w;
        key_sent_waiting_restore = true;
        sent_at = Clock::now();
      }
    }
    pollfd pfd{master, POLLIN, 0};
    poll(&pfd, 1, 5);
  }
  termios after{};
  result.mode_restored = tcgetattr(slave, &after) == 0 && SameMode(before, after);
  close(slave);
  close(master);
  SetStatus(wstatus, &result.status, &result.signal);
  return result;
}

std::string ListTree(const std::string& dir) {
  std::vector<std::pair<std::string, std::string>> lines;  // (path, line)
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), dir).string();
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
    if (S_ISLNK(st.st_mode)) {
      lines.emplace_back(rel, "l " + fs::read_symlink(it->path(), ec).string() + " " + rel);
    } else if (S_ISDIR(st.st_mode)) {
      lines.emplace_back(rel, "d " + std::string(mode) + " " + rel + "/");
    } else {
      lines.emplace_back(rel,
                         "f " + std::string(mode) + " " + std::to_string(st.st_size) + " " + rel);
    }
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const auto& l : lines) out += l.second + "\n";
  return out;
}

std::string TreeState(const std::string& dir, const std::vector<std::string>& skip) {
  std::vector<std::string> lines;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    std::string rel = fs::relative(it->path(), dir).string();
    if (std::find(skip.begin(), skip.end(), rel) != skip.end()) {
      if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
      continue;
    }
    struct stat st;
    if (lstat(it->path().c_str(), &st) != 0) continue;
    char value[64];
    ssize_t n = lgetxattr(it->path().c_str(), "user.DOSATTRIB", value, sizeof value);
    std::string attributes = n > 0 ? std::string(value, static_cast<size_t>(n)) : "-";
    // FNV-1a of the bytes: a changed byte shows without the file in the line.
    uint64_t hash = 14695981039346656037ull;
    if (S_ISREG(st.st_mode)) {
      for (unsigned char c : ReadFile(it->path().string())) hash = (hash ^ c) * 1099511628211ull;
    }
    char line[512];
    std::snprintf(line, sizeof line, "%s %o %lld %lld.%09ld %s %016llx", rel.c_str(),
                  static_cast<unsigned>(st.st_mode), static_cast<long long>(st.st_size),
                  static_cast<long long>(st.st_mtim.tv_sec), st.st_mtim.tv_nsec, attributes.c_str(),
                  static_cast<unsigned long long>(hash));
    lines.emplace_back(line);
  }
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

bool XattrsWork() {
  TempDir probe;
  std::string file = probe.Write("probe", "");
  return setxattr(file.c_str(), "user.pixo_probe", "1", 1, 0) == 0;
}

std::map<std::string, std::string> BaseEnv(const std::string& drives,
                                           std::map<std::string, std::string> extra) {
  std::map<std::string, std::string> env = {{"PIXO_DRIVES", drives}, {"LC_ALL", "C"}};
  for (auto& [k, v] : extra) env[k] = v;
  return env;
}

}  // namespace pixo::e2e
