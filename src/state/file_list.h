/// FileList: the names the file sweep lists, 1-based, as many as the
/// directory holds.
///
/// The one table of the run state that grows: a directory may hold any
/// number of images, and a list that stopped at a fixed size would leave
/// the same tail unfiled in every run. A name costs its 13 bytes (a length
/// byte and 12 places); the list grows by doubling, so a listing of n names
/// holds at most about 2n of them at once.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/text.h"

namespace pixo {

class FileListTable {
 public:
  /// Entry index, 1 to Size(). An index outside the list has no entry: it
  /// reads as an empty name and writing it changes nothing.
  Text<12>& operator[](int32_t index) {
    return InList(index) ? names_[static_cast<size_t>(index) - 1] : spare_ = Text<12>();
  }
  const Text<12>& operator[](int32_t index) const {
    static const Text<12> kNone;
    return InList(index) ? names_[static_cast<size_t>(index) - 1] : kNone;
  }

  /// Puts a name after the last; its index is the new Size().
  void Append(const Text<12>& name) { names_.push_back(name); }
  int32_t Size() const { return static_cast<int32_t>(names_.size()); }
  /// Empties the list and gives its memory back.
  void Reset() { std::vector<Text<12>>().swap(names_); }

 private:
  bool InList(int32_t index) const { return index >= 1 && index <= Size(); }

  std::vector<Text<12>> names_;
  Text<12> spare_;  // what an index outside the list refers to
};

static_assert(sizeof(Text<12>) == 13, "a listed name costs 13 bytes");

}  // namespace pixo
