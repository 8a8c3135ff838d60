/*
 * Starts child programs, follows them against a steady-clock deadline and collects their output
 * and exit status. Each run first builds a PreparedChild, then forks; the child only rewires its
 * descriptors and goes through ExecChild, while the parent polls. RunProgram feeds and drains
 * pipes, and RunInPty plays the user at a pseudo-terminal. StartProgram returns at once with a pid
 * that ProgramEnded may look at repeatedly until WaitProgram reaps it. The kill at a timeout
 * relies on the setsid made after each fork, and RunProgram leaves SIGPIPE ignored in the test
 * process, which ExecChild undoes for the child.
 */
#include "run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;

// argv and envp arrays for exec; the strings live in the vectors given.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  // execve finds the end of each array by this null pointer.
  out.push_back(nullptr);
  return out;
}

// What the child needs after fork, made before it: a child of a threaded
// test may not allocate.
struct PreparedChild {
  std::string path;
  std::vector<std::string> argv;
  std::vector<std::string> envp;
  // These point into argv and envp above, so those must not change once the pointers are taken.
  // Moving the struct keeps them valid, since a moved vector keeps its elements in place; a copy
  // would still point into the original.
  std::vector<char*> argv_ptrs;
  std::vector<char*> envp_ptrs;
  std::string cwd;
  long file_size_limit = -1;
};

PreparedChild PrepareChild(const std::string& program, const RunOptions& options) {
  PreparedChild child;
  child.path = program;
  child.argv.push_back(program);
  for (const std::string& a : options.args) child.argv.push_back(a);
  std::map<std::string, std::string> env;
  if (options.inherit_env) {
    for (char** e = environ; *e; ++e) {
      std::string_view entry = *e;
      // The first '=' ends the name, so "A=b=c" gives A the value "b=c"; an entry without one is
      // skipped.
      size_t eq = entry.find('=');
      if (eq != std::string_view::npos)
        env[std::string(entry.substr(0, eq))] = entry.substr(eq + 1);
    }
  }
  // Set after the inherited variables so that the test's value wins; the map leaves one entry per
  // name.
  for (const auto& [name, value] : options.env) env[name] = value;
  for (const auto& [name, value] : env) child.envp.push_back(name + "=" + value);
  child.argv_ptrs = CStrings(child.argv);
  child.envp_ptrs = CStrings(child.envp);
  child.cwd = options.cwd;
  child.file_size_limit = options.file_size_limit;
  return child;
}

// In the child after fork: change directory, set the limits and exec;
// never returns.
[[noreturn]] void ExecChild(PreparedChild& child) {
  if (!child.cwd.empty() && chdir(child.cwd.c_str()) != 0) {
    dprintf(2, "test run: cannot enter %s: %s\n", child.cwd.c_str(), std::strerror(errno));
    // _exit skips the exit handlers and stdio buffers copied from the test process, which would
    // otherwise run or be flushed twice. 126 tells a bad working directory from a failed exec,
    // which gives 127.
    _exit(126);
  }
  // An ignored signal stays ignored across exec, and RunProgram ignores SIGPIPE in the parent, so
  // the program would otherwise start with it ignored.
  signal(SIGPIPE, SIG_DFL);
  if (child.file_size_limit >= 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit then fails with EFBIG
    rlimit limit{static_cast<rlim_t>(child.file_size_limit),
                 static_cast<rlim_t>(child.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  execve(child.path.c_str(), child.argv_ptrs.data(), child.envp_ptrs.data());
  dprintf(2, "test run: cannot run %s: %s\n", child.path.c_str(), std::strerror(errno));
  _exit(127);
}

// Turns a wait status into the shell's convention: exit code 3 gives status 3, while a death by
// SIGKILL (9) gives sig 9 and status 137. For an exit, sig keeps the caller's value.
void SetStatus(int wstatus, int* status, int* sig) {
  if (WIFEXITED(wstatus)) {
    *status = WEXITSTATUS(wstatus);
  } else if (WIFSIGNALED(wstatus)) {
    *sig = WTERMSIG(wstatus);
    *status = 128 + *sig;
  }
}

// Never negative, because poll would take a negative timeout as no limit. Part of a millisecond is
// cut off, so 0.9 ms left already counts as expired.
int RemainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() < 0 ? 0 : static_cast<int>(left.count());
}

// Kills the child's process group (it leads one: setsid) and the child,
// and waits for it.
void KillAndReap(pid_t pid, int* wstatus) {
  kill(-pid, SIGKILL);
  // The group does not exist until the child has reached setsid, so the child is also killed by
  // its own pid.
  kill(pid, SIGKILL);
  while (waitpid(pid, wstatus, 0) < 0 && errno == EINTR) {
  }
}

void ReportTimeout(const PreparedChild& child, const RunOptions& options) {
  if (!options.timeout_fails) return;
  std::string line = child.path;
  // Starts at 1 because argv[0] repeats the path.
  for (size_t i = 1; i < child.argv.size(); ++i) line += " " + child.argv[i];
  ADD_FAILURE() << "the run of " << line << " did not end within " << options.timeout_ms
                << " ms and was killed";
}

// Reads what is there from fd into out; false at end of file or error.
bool Drain(int fd, std::string* out) {
  // Does a single read of at most 4096 bytes. The pipes are blocking, so call it only after poll
  // has reported the descriptor; what is left over makes the next poll return at once.
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0) {
    out->append(buf, static_cast<size_t>(n));
    return true;
  }
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

// Reads everything the terminal holds now from the non-blocking master.
void DrainTerminal(int master, std::string* out) {
  char buf[4096];
  ssize_t n;
  while ((n = read(master, buf, sizeof buf)) > 0) out->append(buf, static_cast<size_t>(n));
}

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// A failed query counts as not canonical.
bool Canonical(int slave) {
  termios t{};
  return tcgetattr(slave, &t) == 0 && (t.c_lflag & ICANON) != 0;
}

}  // namespace

RunResult RunProgram(const std::string& program, const RunOptions& options) {
  RunResult result;
  PreparedChild child = PrepareChild(program, options);
  int in_pipe[2] = {-1, -1}, out_pipe[2], err_pipe[2];
  // Close-on-exec keeps the program from inheriting the pipe ends themselves; the copies dup2 puts
  // on 0, 1 and 2 do not carry the flag. A child holding the write end of its own input would
  // never see end of file.
  if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0 ||
      (options.stdin_bytes && pipe2(in_pipe, O_CLOEXEC) != 0)) {
    throw std::runtime_error("test run: pipe failed");
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("test run: fork failed");
  if (pid == 0) {
    // A session of its own: no controlling terminal, so /dev/tty does not
    // open, and one process group to kill at the timeout.
    setsid();
    int in = options.stdin_bytes ? in_pipe[0] : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(out_pipe[1], 1);
    dup2(err_pipe[1], 2);
    ExecChild(child);
  }
  // With the parent's write ends open, the reads below would never reach end of file.
  close(out_pipe[1]);
  close(err_pipe[1]);
  int in_fd = -1;
  size_t in_done = 0;
  if (options.stdin_bytes) {
    close(in_pipe[0]);
    in_fd = in_pipe[1];
    // A blocking write of a large input could hang both sides: the child stuck on a full output
    // pipe, the test stuck on a full input pipe.
    fcntl(in_fd, F_SETFL, O_NONBLOCK);
    if (options.stdin_bytes->empty()) {
      close(in_fd);
      in_fd = -1;
    }
  }
  // Writing into a pipe whose reader has gone must not end the test.
  signal(SIGPIPE, SIG_IGN);

  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  bool out_open = true, err_open = true;
  while ((out_open || err_open) && !result.timed_out) {
    pollfd fds[3];
    int n = 0;
    int out_at = -1, err_at = -1, in_at = -1;
    // The array is packed with the descriptors still open, and the *_at indexes remember their
    // places: with output closed, errors take 0 and input 1. An index of -1 means not polled this
    // turn.
    if (out_open) fds[out_at = n++] = {out_pipe[0], POLLIN, 0};
    if (err_open) fds[err_at = n++] = {err_pipe[0], POLLIN, 0};
    if (in_fd >= 0) fds[in_at = n++] = {in_fd, POLLOUT, 0};
    int left = RemainingMs(deadline);
    if (left == 0) {
      result.timed_out = true;
      break;
    }
    if (poll(fds, static_cast<nfds_t>(n), left) < 0 && errno != EINTR) break;
    // Any event leads to a read, since a hang-up without data shows its end of file only there.
    // After an interrupted poll revents is still 0 and nothing is read.
    if (out_at >= 0 && fds[out_at].revents) out_open = Drain(out_pipe[0], &result.out);
    if (err_at >= 0 && fds[err_at].revents) err_open = Drain(err_pipe[0], &result.err);
    if (in_at >= 0 && fds[in_at].revents) {
      const std::string& bytes = *options.stdin_bytes;
      ssize_t w = write(in_fd, bytes.data() + in_done, bytes.size() - in_done);
      if (w > 0) in_done += static_cast<size_t>(w);
      // Closing after the last byte gives the child its end of file. A write error, such as a
      // child that closed its input, only stops the feeding.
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
  // The pipes can close before the child ends (it closed them itself).
  while (!result.timed_out) {
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) break;
    if (RemainingMs(deadline) == 0) result.timed_out = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (result.timed_out) {
    KillAndReap(pid, &wstatus);
    ReportTimeout(child, options);
  }
  SetStatus(wstatus, &result.status, &result.signal);
  return result;
}

RunResult RunProgram(const std::string& program, std::vector<std::string> args,
                     RunOptions options) {
  options.args = std::move(args);
  return RunProgram(program, options);
}

// Applies options.cwd and options.file_size_limit but reads neither stdin_bytes nor timeout_ms;
// the time limit is the one given to WaitProgram, which must also reap the child.
pid_t StartProgram(const std::string& program, const RunOptions& options, int out_fd, int err_fd) {
  PreparedChild child = PrepareChild(program, options);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("test run: fork failed");
  if (pid == 0) {
    setsid();
    dup2(open("/dev/null", O_RDONLY), 0);
    if (out_fd >= 0) dup2(out_fd, 1);
    if (err_fd >= 0) dup2(err_fd, 2);
    ExecChild(child);
  }
  return pid;
}

bool ProgramEnded(pid_t pid) {
  siginfo_t info{};
  // WNOWAIT leaves the child to be reaped later. waitid also returns 0 when nothing has ended, and
  // then si_pid keeps its initial 0, hence the comparison.
  return waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

// Returns -1, with a test failure, when the pid cannot be waited for, for instance because it was
// already reaped.
int WaitProgram(pid_t pid, int timeout_ms) {
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  int wstatus = 0;
  while (true) {
    pid_t w = waitpid(pid, &wstatus, WNOHANG);
    if (w == pid) break;
    if (w < 0 && errno != EINTR) {
      ADD_FAILURE() << "process " << pid << " cannot be waited for: " << std::strerror(errno);
      return -1;
    }
    if (RemainingMs(deadline) == 0) {
      KillAndReap(pid, &wstatus);
      ADD_FAILURE() << "process " << pid << " did not end within " << timeout_ms
                    << " ms and was killed";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  int status = -1, sig = 0;
  SetStatus(wstatus, &status, &sig);
  return status;
}

PtyResult RunInPty(const std::string& program, const RunOptions& options, const PtyOptions& pty) {
  PtyResult result;
  PreparedChild child = PrepareChild(program, options);
  child.file_size_limit = -1;
  int master = -1, slave = -1;
  winsize size{pty.rows, pty.cols, pty.x_pixels, pty.y_pixels};
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
    throw std::runtime_error("test run: openpty failed");
  }
  fcntl(master, F_SETFD, FD_CLOEXEC);
  fcntl(slave, F_SETFD, FD_CLOEXEC);
  termios before{};
  // Taken before the fork, so the program cannot have changed the mode yet.
  tcgetattr(slave, &before);
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("test run: fork failed");
  if (pid == 0) {
    // Only a session leader without a terminal can take one as its controlling terminal, so setsid
    // comes before TIOCSCTTY.
    setsid();
    ioctl(slave, TIOCSCTTY, 0);
    dup2(slave, 0);
    dup2(slave, 1);
    dup2(slave, 2);
    ExecChild(child);
  }
  if (!pty.typed_ahead.empty()) {
    ssize_t w = write(master, pty.typed_ahead.data(), pty.typed_ahead.size());
    if (w != static_cast<ssize_t>(pty.typed_ahead.size())) ADD_FAILURE() << "typing ahead failed";
  }
  // The test keeps the slave open, so the mode can be read after the
  // child has gone and no hang-up reaches the master early.
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.timeout_ms);
  fcntl(master, F_SETFL, O_NONBLOCK);
  int wstatus = 0;
  size_t next_key = 0;
  Clock::time_point key_wait_start = Clock::now();
  // Keys alternate between two states: false waits for raw mode to send the next key, true waits
  // for the program to finish with the key just sent.
  bool key_sent_waiting_restore = false;
  Clock::time_point sent_at{};
  while (true) {
    // Draining on each turn also keeps the program from blocking on a full terminal buffer.
    DrainTerminal(master, &result.screen);
    if (waitpid(pid, &wstatus, WNOHANG) == pid) {
      // Take what is still in the terminal's buffer.
      DrainTerminal(master, &result.screen);
      break;
    }
    if (RemainingMs(deadline) == 0) {
      result.timed_out = true;
      KillAndReap(pid, &wstatus);
      ReportTimeout(child, options);
      break;
    }
    if (next_key < pty.keys.size()) {
      if (key_sent_waiting_restore) {
        // Once the program has taken the key, give it a moment to restore
        // the mode, so the next key waits for the next raw read.
        int pending = 0;
        ioctl(slave, FIONREAD, &pending);
        // The 300 ms count starts anew while the key is unread: one read 500 ms after sending is
        // given up on at about 800 ms.
        if (pending > 0) sent_at = Clock::now();
        if (Canonical(slave) || Clock::now() - sent_at > std::chrono::milliseconds(300)) {
          key_sent_waiting_restore = false;
          key_wait_start = Clock::now();
        }
      } else if (!Canonical(slave) ||
                 Clock::now() - key_wait_start > std::chrono::milliseconds(3000)) {
        const std::string& key = pty.keys[next_key++];
        ssize_t w = write(master, key.data(), key.size());
        (void)w;
        key_sent_waiting_restore = true;
        sent_at = Clock::now();
      }
    }
    pollfd pfd{master, POLLIN, 0};
    // The short wait ends early on output, and otherwise lets the loop check the child, the
    // deadline and the terminal mode about every 5 ms.
    poll(&pfd, 1, 5);
  }
  termios after{};
  result.mode_restored = tcgetattr(slave, &after) == 0 && SameMode(before, after);
  close(slave);
  close(master);
  SetStatus(wstatus, &result.status, &result.signal);
  return result;
}

}  // namespace test_support
