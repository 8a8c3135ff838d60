#include "platform/host_read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/dos_name.h"
#include "platform/host_dir_handles.h"
#include "platform/host_dir_listing.h"
#include "platform/host_open_source.h"

namespace pixo {

namespace {

// Files in flight where PIXO_READ_AHEAD does not say: enough to keep the
// deciding thread from ever waiting on a page-cached collection, and a
// refill (at half the window) of sixteen files, so that waking the
// workers, a call and a switch of processor each, is paid once for many
// files rather than every few.
constexpr int kDefaultInFlight = 32;
// On a machine of two processors: one worker beside the deciding thread.
constexpr int kInFlightOnTwo = 4;
// Threads that open and read: one for every sixteen files in flight, as
// one opens and reads faster than the deciding thread decides; more only
// contend for the lock and the directory.
constexpr int kInFlightPerWorker = 16;
constexpr int kMaxWorkers = 4;
// Entries of a listing looked at by one refill: a pattern that matches
// few files of a large directory costs a bounded walk a refill.
constexpr size_t kMaxLookedPerRefill = 4096;
// How long the deciding thread looks for a file being read before it
// sleeps: a sleep and its wake cost two calls, a file read ahead a few
// microseconds. An idle worker sleeps at once: it is woken for a batch.
constexpr auto kTakerSpin = std::chrono::milliseconds(2);

void CpuPause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Spins until done() holds or the time is up; whether it holds.
template <typename Done>
bool SpinFor(std::chrono::nanoseconds time, Done done) {
  const auto until = std::chrono::steady_clock::now() + time;
  for (unsigned k = 1;; ++k) {
    if (done()) return true;
    CpuPause();
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return done();
  }
}

}  // namespace

void ReadAhead::SpinLock::lock() {
  while (held_.test_and_set(std::memory_order_acquire)) {
    for (unsigned k = 1; held_.test(std::memory_order_relaxed); ++k) {
      if (k % 1024 == 0) {
        std::this_thread::yield();  // its holder lost its processor
      } else {
        CpuPause();
      }
    }
  }
}

// The directory of the listing followed, opened by the first worker that
// needs it; its descriptor lives as long as a job of it does.
struct ReadAhead::Dir {
  explicit Dir(std::string host_path) : path(std::move(host_path)) {}
  ~Dir() {
    if (fd >= 0) close(fd);
  }
  int Fd() {
    std::call_once(once, [this] { fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    return fd;
  }
  const std::string path;
  std::once_flag once;
  int fd = -1;
};

bool ExamineAhead(int dir_fd, const char* leaf, AheadFile* file) {
  *file = AheadFile();
  SourceRefusal refusal = SourceRefusal::kNone;
  const int fd = OpenSourceFile(dir_fd, leaf, &file->st, &refusal);
  if (fd < 0) return false;
  std::string& head = file->head;
  head.resize(kAheadHeadBytes);
  size_t got = 0;
  while (got < head.size()) {
    const ssize_t n = read(fd, head.data() + got, head.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      *file = AheadFile();
      return false;
    }
    if (n == 0) {
      file->whole = true;
      break;
    }
    got += static_cast<size_t>(n);
    // Its size is read: a small file costs no read that finds its end.
    if (static_cast<off_t>(got) == file->st.st_size) {
      file->whole = true;
      break;
    }
  }
  head.resize(got);
  file->fd = fd;
  return true;
}

int FilesInFlightFromEnv(const char* value, unsigned processors, std::string* problem) {
  problem->clear();
  // Its workers run beside the deciding thread: they are given processors
  // of their own, one on a machine of two, none on a machine of one.
  const int by_default = processors >= 3 ? kDefaultInFlight : processors == 2 ? kInFlightOnTwo : 0;
  if (!value) return by_default;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(value, &end, 10);
  if (*value == '\0' || *end != '\0' || errno != 0 || n < 0 || n > kMaxInFlight) {
    *problem = "PIXO_READ_AHEAD=" + std::string(value) + " is no number of files from 0 to " +
               std::to_string(kMaxInFlight) + "; files are read ahead as by default (" +
               std::to_string(by_default) + ")";
    return by_default;
  }
  return static_cast<int>(n);
}

namespace {

// At most a quarter of what the descriptor limit leaves beyond the few
// dozen the run itself may hold at once, so that reading ahead never
// brings an open of the logic near the limit.
int InFlightWithinLimit(int in_flight) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return in_flight;
  const rlim_t spare = limit.rlim_cur > 64 ? (limit.rlim_cur - 64) / 4 : 0;
  return static_cast<int>(std::min<rlim_t>(static_cast<rlim_t>(in_flight), spare));
}

// Grows the process's table of descriptors, while it has one thread, to
// hold what the run may open at once: the kept directories, the files in
// flight and the run's own. The kernel grows a table shared by threads
// only after waiting for every processor to pass a quiescent point, which
// on a loaded machine costs milliseconds at each doubling, more than a
// second run gains by reading ahead; a table once grown stays so.
void ReserveDescriptorTable(int in_flight) {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  constexpr unsigned long long kHeldBeside = 128;  // the run's own, and room
  unsigned long long most =
      KeptHandlesFor(limit.rlim_cur) + static_cast<unsigned>(in_flight) + kHeldBeside;
  if (limit.rlim_cur != RLIM_INFINITY) most = std::min<unsigned long long>(most, limit.rlim_cur);
  // The lowest free descriptor at or above the last one the table must
  // hold: taking it grows the table, closing it keeps the table grown.
  const int fd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, static_cast<int>(most - 1));
  if (fd >= 0) close(fd);
}

}  // namespace

ReadAhead::ReadAhead(int in_flight)
    : in_flight_(InFlightWithinLimit(std::clamp(in_flight, 0, kMaxInFlight))),
      window_limit_(in_flight_) {}

ReadAhead::~ReadAhead() {
  Stop();
}

void ReadAhead::StartWorkers() {
  ReserveDescriptorTable(in_flight_);
  // The workers take no signal: a fatal one, and an interrupt masked
  // around a create, are the deciding thread's.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const int workers = std::clamp(in_flight_ / kInFlightPerWorker, 1, kMaxWorkers);
  for (int k = 0; k < workers; ++k) workers_.emplace_back([this] { Work(); });
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

void ReadAhead::Work() {
  std::unique_lock<SpinLock> lock(mu_);
  for (;;) {
    if (!to_close_.empty()) {
      std::vector<int> fds = std::exchange(to_close_, {});
      lock.unlock();
      for (int fd : fds) close(fd);
      lock.lock();
      continue;
    }
    if (stopping_) return;
    std::shared_ptr<Job> job;
    for (const std::shared_ptr<Job>& queued : window_) {
      if (queued->state == State::kQueued) {
        job = queued;
        break;
      }
    }
    if (!job) {
      if (queued_.load() == 0 && !stopping_.load() && to_close_.empty()) work_cv_.wait(lock);
      continue;
    }
    job->state = State::kRunning;
    --queued_;
    lock.unlock();
    AheadFile file;
    const int dir_fd = job->dir->Fd();
    const bool ok = dir_fd >= 0 && ExamineAhead(dir_fd, job->leaf.c_str(), &file);
    if (ok && job->free_root) AskFreeSpaceAfter(*job->free_root, job->free_letter, &file);
    lock.lock();
    job->state = State::kDone;
    if (job->abandoned) {
      if (ok) to_close_.push_back(file.fd);
    } else {
      job->ok = ok;
      job->file = std::move(file);
    }
    done_cv_.notify_all();
  }
}

void ReadAhead::AskFreeSpaceAfter(Dir& root, char letter, AheadFile* file) const {
  // The count first: a change the logic published before the ask is in
  // it, and one after it makes the answer's count an older one.
  const uint64_t changes = changes_.load(std::memory_order_acquire);
  const int fd = root.Fd();
  struct statvfs vfs;
  if (fd < 0 || fstatvfs(fd, &vfs) != 0) return;  // the logic asks itself
  file->free_space = AheadFreeSpace{
      letter, changes, static_cast<int64_t>(vfs.f_bavail) * static_cast<int64_t>(vfs.f_frsize)};
}

void ReadAhead::CloseLater(int fd) {
  if (workers_.empty()) {
    close(fd);  // stopped, or never started
    return;
  }
  // Closed by a worker when it next wakes: a wake for a close alone costs
  // the deciding thread more than the close.
  to_close_.push_back(fd);
}

void ReadAhead::DropJobLocked(Job& job) {
  const State state = job.state;
  if (state == State::kQueued) {
    --queued_;
  } else if (state == State::kRunning) {
    job.abandoned = true;  // its worker closes what it opens
  } else if (job.ok) {
    CloseLater(job.file.fd);
  }
}

void ReadAhead::DropWindowLocked() {
  for (const std::shared_ptr<Job>& job : window_) DropJobLocked(*job);
  window_.clear();
  if (!to_close_.empty()) work_cv_.notify_one();  // the window's files go now
}

void ReadAhead::ShrinkWindowLocked() {
  if (!window_.empty()) window_limit_ = 1;
}

void ReadAhead::DropKeptLocked() {
  if (!have_kept_) return;
  have_kept_ = false;
  CloseLater(kept_.fd);
  kept_ = AheadFile();
}

void ReadAhead::NewSearch() {
  if (!On()) return;
  std::lock_guard<SpinLock> lock(mu_);
  DropWindowLocked();
  dir_.reset();
  pattern_.clear();
  queued_through_.clear();
  last_taken_.clear();
  listing_done_ = true;
}

void ReadAhead::Follow(const std::string& dir, std::string_view pattern) {
  if (!On()) return;
  if (workers_.empty()) StartWorkers();
  std::lock_guard<SpinLock> lock(mu_);
  dir_ = std::make_shared<Dir>(dir);
  pattern_ = std::string(pattern);
  listing_done_ = false;
}

std::string ReadAhead::WantsListing() const {
  if (!On() || !dir_ || listing_done_) return std::string();
  // window_ changes on this thread only: its size needs no lock here. The
  // window is filled again once half of it is taken, so that the workers
  // wake once for a batch of files rather than for each one.
  if (window_.size() > static_cast<size_t>(window_limit_ / 2)) return std::string();
  return dir_->path;
}

void ReadAhead::Refill(const DirListing& listing) {
  std::lock_guard<SpinLock> lock(mu_);
  if (!dir_) return;
  auto it = queued_through_.empty() ? listing.begin() : listing.After(queued_through_);
  size_t looked = 0;
  int queued_now = 0;
  for (; it != listing.end() && window_.size() < static_cast<size_t>(window_limit_) &&
         looked < kMaxLookedPerRefill;
       ++it, ++looked) {
    const HostEntryRef e = *it;
    queued_through_ = std::string(e.short_name);
    if (e.is_dir || !DosWildcardMatch(pattern_, e.short_name)) continue;
    auto job = std::make_shared<Job>();
    job->dir = dir_;
    job->leaf = std::string(e.host);
    job->short_name = queued_through_;
    if (!free_refused_ || queued_now == 0) {
      job->free_root = free_root_;
      job->free_letter = free_letter_;
    }
    ++queued_now;
    window_.push_back(std::move(job));
    ++queued_;
  }
  if (!(it != listing.end())) listing_done_ = true;
  work_cv_.notify_all();
}

bool ReadAhead::Take(const std::string& dir, const std::string& leaf, std::string_view short_name,
                     AheadFile* file) {
  if (!On()) return false;
  std::unique_lock<SpinLock> lock(mu_);
  if (have_kept_) {
    if (kept_dir_ == dir && kept_leaf_ == leaf) {
      have_kept_ = false;
      *file = std::exchange(kept_, AheadFile());
      return true;
    }
    DropKeptLocked();  // the next file is opened
  }
  if (!dir_ || dir_->path != dir) return false;
  auto found = std::find_if(window_.begin(), window_.end(),
                            [&](const std::shared_ptr<Job>& job) { return job->leaf == leaf; });
  if (found == window_.end()) {
    // A file of the pattern past everything queued: the logic's first
    // file, or one it went on to (a start number). The files after it are
    // read ahead from there; this one the logic opens itself.
    if (NameLess(queued_through_, short_name) && DosWildcardMatch(pattern_, short_name)) {
      DropWindowLocked();
      queued_through_ = std::string(short_name);
      last_taken_ = queued_through_;
      listing_done_ = false;
    }
    return false;
  }
  // The files before it in the window were passed by: they go.
  std::shared_ptr<Job> job = *found;
  for (auto it = window_.begin(); it != found; ++it) DropJobLocked(**it);
  window_.erase(window_.begin(), std::next(found));
  last_taken_ = job->short_name;
  window_limit_ = std::min(in_flight_, window_limit_ * 2);  // the logic came to it
  if (job->state == State::kQueued) {
    // No worker has come to it yet: the deciding thread reads it itself.
    --queued_;
    lock.unlock();
    const int dir_fd = job->dir->Fd();
    return dir_fd >= 0 && ExamineAhead(dir_fd, leaf.c_str(), file);
  }
  if (job->state != State::kDone) {
    lock.unlock();
    SpinFor(kTakerSpin, [&] { return job->state.load() == State::kDone; });
    lock.lock();
    done_cv_.wait(lock, [&] { return job->state == State::kDone; });
  }
  if (!job->ok) return false;
  *file = std::exchange(job->file, AheadFile());
  // Asked of a root the logic no longer asks about: it asks itself.
  if (job->free_root != free_root_) file->free_space = AheadFreeSpace();
  return true;
}

void ReadAhead::AskFreeSpace(char letter, const std::string& root) {
  if (!On() || (free_root_ && free_letter_ == letter && free_root_->path == root)) return;
  free_root_ = std::make_shared<Dir>(root);
  free_letter_ = letter;
}

void ReadAhead::Keep(const std::string& dir, const std::string& leaf, AheadFile file) {
  std::lock_guard<SpinLock> lock(mu_);
  DropKeptLocked();
  if (!On()) {
    close(file.fd);
    return;
  }
  have_kept_ = true;
  kept_dir_ = dir;
  kept_leaf_ = leaf;
  kept_ = std::move(file);
}

void ReadAhead::Changed(const std::string& dir) {
  if (!On()) return;
  std::lock_guard<SpinLock> lock(mu_);
  if (have_kept_ && kept_dir_ == dir) DropKeptLocked();
  if (dir_ && dir_->path == dir) {
    ShrinkWindowLocked();
    DropWindowLocked();
    // Read again from the logic's place, as the directory is now.
    queued_through_ = last_taken_;
    listing_done_ = false;
  }
}

void ReadAhead::Erased(const std::string& dir, const std::string& leaf) {
  if (!On()) return;
  std::lock_guard<SpinLock> lock(mu_);
  if (have_kept_ && kept_dir_ == dir && kept_leaf_ == leaf) DropKeptLocked();
  if (!dir_ || dir_->path != dir) return;
  for (auto it = window_.begin(); it != window_.end(); ++it) {
    if ((*it)->leaf != leaf) continue;
    DropJobLocked(**it);
    window_.erase(it);
    return;
  }
}

void ReadAhead::DropAll() {
  if (!On()) return;
  std::lock_guard<SpinLock> lock(mu_);
  DropKeptLocked();
  ShrinkWindowLocked();
  DropWindowLocked();
  queued_through_ = last_taken_;
  listing_done_ = !dir_;
  // A program that ran may have mounted another file system there.
  free_root_.reset();
}

void ReadAhead::Stop() {
  {
    std::lock_guard<SpinLock> lock(mu_);
    stopping_ = true;
  }
  work_cv_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  workers_.clear();
  // The workers are gone: what they left open is closed here.
  std::lock_guard<SpinLock> lock(mu_);
  DropKeptLocked();
  DropWindowLocked();
  for (int fd : std::exchange(to_close_, {})) close(fd);
  dir_.reset();
  free_root_.reset();
  in_flight_ = 0;
}

}  // namespace pixo
