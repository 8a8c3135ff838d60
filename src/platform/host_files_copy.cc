// A copy's data in the kernel: from the source's descriptor to the
// target's, without passing through pixo's buffer.
#include <algorithm>
#include <cerrno>

#include "platform/dos.h"
#include "platform/host_copy_range.h"
#include "platform/host_files.h"

namespace pixo {

namespace {

// The most one call is asked for, which the kernel copies at most anyway:
// a file below 2 GiB goes in one call.
constexpr int64_t kMostAsked = 0x7ffff000;

std::string DirOf(const std::string& host_path) {
  return host_path.substr(0, host_path.rfind('/'));
}

}  // namespace

bool HostFiles::KernelCopies(int from, int to) const {
  auto in = open_.find(from);
  auto out = open_.find(to);
  if (in == open_.end() || out == open_.end()) return false;
  const Open& source = in->second;
  const Open& target = out->second;
  if (source.fd < 0 || !source.read_only || source.at_end || target.fd < 0 || target.read_only)
    return false;
  // Bytes read ahead are what pixo looked at: the copy takes them from there.
  if (source.ahead && (source.whole || source.at < static_cast<off_t>(source.head.size())))
    return false;
  return kernel_refused_.empty() ||
         kernel_refused_.count({DirOf(source.host_path), DirOf(target.host_path)}) == 0;
}

size_t HostFiles::HeldAhead(int handle) const {
  auto it = open_.find(handle);
  if (it == open_.end() || !it->second.ahead) return 0;
  const Open& f = it->second;
  const auto held = static_cast<off_t>(f.head.size());
  return f.at < held ? static_cast<size_t>(held - f.at) : 0;
}

bool HostFiles::CopyInKernel(int from, int to, int64_t count, int64_t* copied) {
  Open& source = open_.at(from);
  Open& target = open_.at(to);
  ++writes_;
  bool complete = false;
  for (;;) {
    const int64_t left =
        count == kDosCopyToEnd ? kMostAsked : std::min(kMostAsked, count - *copied);
    if (left <= 0) {
      complete = true;
      break;
    }
    // A file read ahead shares its descriptor, and one its header was read
    // through stands past the header: both are read by position.
    off_t at = source.at;
    const bool by_position = source.ahead || source.by_position;
    ssize_t n =
        CopyRange(source.fd, by_position ? &at : nullptr, target.fd, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && CopyRangeRefusedFor(errno)) {
      kernel_refused_.insert({DirOf(source.host_path), DirOf(target.host_path)});
    }
    if (n < 0) break;  // a failure the next Read or Write meets and says
    source.at += n;
    *copied += n;
    // As Read decides: short of what was asked at or past the size the
    // descriptor showed is the end. Nothing short of that size is the end
    // of a file that shrank, or a file system that copies nothing this
    // way: Read goes on from there and finds out which.
    const bool past_size = source.have_stat && source.at >= source.st.st_size;
    if (n < left && past_size) {
      source.at_end = true;
      complete = true;
      break;
    }
    if (n == 0) break;
  }
  Changed(target.host_path, true);
  return complete;
}

}  // namespace pixo
