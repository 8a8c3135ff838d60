#include "platform/host_held_closes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace pixo {

namespace {

// Held at most however high the limit: a batch of this many costs about
// one call in 32 files; more would save little and keep more open.
constexpr size_t kMostHeld = 32;
// The share of the limit of open files held at most: the directory
// handles take half of it, reading ahead a quarter (host_dir_handles.cc).
constexpr unsigned long long kLimitPerHeld = 32;

size_t CapacityFromLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kMostHeld;
  return HeldClosesFor(limit.rlim_cur);
}

// Closes the descriptors from first to last, every one of them held.
void CloseRange(int first, int last) {
  if (first == last) {
    close(first);
    return;
  }
  // A kernel without close_range (before 5.9) closes them one by one.
  if (close_range(static_cast<unsigned>(first), static_cast<unsigned>(last), 0) == 0) return;
  for (int fd = first; fd <= last; ++fd) close(fd);
}

}  // namespace

size_t HeldClosesFor(unsigned long long limit) {
  return std::clamp<size_t>(
      static_cast<size_t>(std::min<unsigned long long>(limit / kLimitPerHeld, kMostHeld)), 1,
      kMostHeld);
}

HeldCloses::HeldCloses(size_t capacity) : capacity_(capacity > 0 ? capacity : CapacityFromLimit()) {
  held_.reserve(capacity_);
}

void HeldCloses::Hold(int fd) {
  if (fd < 0) return;
  held_.push_back(fd);
  if (held_.size() >= capacity_) CloseAll();
}

void HeldCloses::CloseAll() {
  if (held_.empty()) return;
  std::sort(held_.begin(), held_.end());
  size_t first = 0;
  for (size_t k = 1; k <= held_.size(); ++k) {
    // A gap in the numbers ends a range: what lies in it is not ours.
    if (k < held_.size() && held_[k] == held_[k - 1] + 1) continue;
    CloseRange(held_[first], held_[k - 1]);
    first = k;
  }
  held_.clear();
}

}  // namespace pixo
