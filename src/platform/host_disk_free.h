/// The free space of the drives' file systems, asked of a descriptor of
/// each drive's root that is opened once and kept: the check before every
/// file filed costs one call, and no walk of a path.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace pixo {

class DriveFreeSpace {
 public:
  DriveFreeSpace() { fds_.fill(-1); }
  ~DriveFreeSpace() { Forget(); }
  DriveFreeSpace(const DriveFreeSpace&) = delete;
  DriveFreeSpace& operator=(const DriveFreeSpace&) = delete;

  /// f_bavail * f_frsize of the file system that holds root, the host
  /// directory of drive letter; 0 when it cannot be had.
  int64_t FreeBytes(char letter, const std::string& root);
  /// Closes the kept descriptors: a program that ran may have mounted
  /// another file system at a drive's root.
  void Forget();

 private:
  std::array<int, 26> fds_;
  std::array<std::string, 26> roots_;  // the root each descriptor was opened for
};

}  // namespace pixo
