/// Descriptors of files that were only read, held after the logic closed
/// them and closed several at a time: a run reads the header of every file
/// and closes it at once, and one close_range(2) for a batch of them costs
/// one call where a close each would cost one a file.
///
/// A held descriptor is closed for the logic, and nobody else has it: its
/// number cannot be given to another open while it is held, so a range of
/// numbers that holds only held descriptors is closed with one call and
/// nothing else goes with it. Other numbers between them (a directory
/// handle opened meanwhile) split the batch into ranges; a lone one is
/// closed by itself.
///
/// Whatever may need the file really closed closes the batch first: an
/// erase or a change in a directory (a file system that cannot remove an
/// open file, NFS and SMB among them, would keep or refuse it), a program
/// run, running out of descriptors, the end of the run.
#pragma once

#include <cstddef>
#include <vector>

namespace pixo {

class HeldCloses {
 public:
  /// capacity 0: as many as the process's limit of open files leaves room
  /// for (HeldClosesFor).
  explicit HeldCloses(size_t capacity = 0);
  ~HeldCloses() { CloseAll(); }
  HeldCloses(const HeldCloses&) = delete;
  HeldCloses& operator=(const HeldCloses&) = delete;

  /// Takes fd, a descriptor nobody uses any more, to be closed later; a
  /// full batch is closed now.
  void Hold(int fd);
  /// Closes every held descriptor.
  void CloseAll();

  size_t Held() const { return held_.size(); }
  size_t Capacity() const { return capacity_; }

 private:
  std::vector<int> held_;
  size_t capacity_;
};

/// How many descriptors are held at most under a limit of open files of
/// limit: a few per cent of it, never more than 32, at least 1.
size_t HeldClosesFor(unsigned long long limit);

}  // namespace pixo
