/// The free space of the drives' file systems, asked of a descriptor of
/// each drive's root that is opened once and kept: the check before every
/// file filed costs one call, and no walk of a path. Asked again before
/// the layer opened another file or changed anything (a file filed is checked
/// before its author directory and again before its copy), the last
/// answer serves: still one call a file.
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
  /// directory of drive letter; 0 when it cannot be had. changes: a count
  /// that moves on whenever the layer opens another file or changes anything on
  /// a disk; while it stays, the last answer for the letter is given again.
  int64_t FreeBytes(char letter, const std::string& root, uint64_t changes);
  /// An answer for letter asked of root by another descriptor at a moment
  /// since which the layer changed nothing: it serves as FreeBytes' own
  /// would while changes stays. Taken only for the root whose descriptor
  /// is kept for the letter.
  void Offer(char letter, const std::string& root, uint64_t changes, int64_t bytes);
  /// Closes the kept descriptors: a program that ran may have mounted
  /// another file system at a drive's root.
  void Forget();

 private:
  std::array<int, 26> fds_;
  std::array<std::string, 26> roots_;  // the root each descriptor was opened for
  // The last answer for each letter and the count of changes it was had at.
  struct Answer {
    bool known = false;
    uint64_t changes = 0;
    int64_t bytes = 0;
  };
  std::array<Answer, 26> answers_;
};

}  // namespace pixo
