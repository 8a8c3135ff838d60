/// The records of the open files by DOS handle, in handle order: a flat
/// array, since a handful are open at a time and a file opens and closes
/// several handles. A closed handle's record stays behind for the next
/// one, with the room its strings have (see Renew), so that an open
/// allocates nothing once the table has seen as many open at once.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace pixo {

/// Renew(record) makes a closed handle's record as a new one, keeping
/// whatever room it means to keep. A record stays where it is while it
/// is open: references to it hold until its handle is dropped; iterators
/// hold until the next handle is added or dropped.
template <typename Record, typename Renew>
class HandleTable {
 public:
  using value_type = std::pair<int, Record>;

  // Walks the live records in handle order.
  template <typename Value, typename Slot>
  class Iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = std::remove_const_t<Value>;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;
    Iterator() = default;
    explicit Iterator(Slot slot) : slot_(slot) {}
    reference operator*() const { return **slot_; }
    pointer operator->() const { return *slot_; }
    Iterator& operator++() {
      ++slot_;
      return *this;
    }
    Iterator operator++(int) { return Iterator(slot_++); }
    Iterator& operator--() {
      --slot_;
      return *this;
    }
    Iterator operator--(int) { return Iterator(slot_--); }
    bool operator==(const Iterator& other) const { return slot_ == other.slot_; }
    Slot slot() const { return slot_; }

   private:
    Slot slot_{};
  };
  using Slots = std::vector<value_type*>;
  using iterator = Iterator<value_type, typename Slots::iterator>;
  using const_iterator = Iterator<const value_type, typename Slots::const_iterator>;
  using reverse_iterator = std::reverse_iterator<iterator>;

  iterator begin() { return iterator(live_.begin()); }
  iterator end() { return iterator(live_.end()); }
  const_iterator begin() const { return const_iterator(live_.begin()); }
  const_iterator end() const { return const_iterator(live_.end()); }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  bool empty() const { return live_.empty(); }
  size_t size() const { return live_.size(); }

  /// The record of handle, or end(). Searched from the newest: the
  /// handle asked about is most often one of the last opened.
  iterator find(int handle) { return iterator(live_.begin() + Place(handle)); }
  const_iterator find(int handle) const { return const_iterator(live_.begin() + Place(handle)); }

  /// The record of handle, which is open.
  Record& at(int handle) {
    const auto it = find(handle);
    if (it == end()) throw std::out_of_range("no such open handle");
    return it->second;
  }

  /// The record of handle, a new one where there is none.
  Record& operator[](int handle) {
    if (const auto at = Place(handle); at != Size()) return live_[static_cast<size_t>(at)]->second;
    value_type* record;
    if (spare_.empty()) {
      records_.push_back(std::make_unique<value_type>());
      record = records_.back().get();
    } else {
      record = spare_.back();
      spare_.pop_back();
      Renew()(record->second);
    }
    record->first = handle;
    // Handles only grow: the new one most often goes last.
    auto place = live_.end();
    while (place != live_.begin() && (*(place - 1))->first > handle) --place;
    live_.insert(place, record);
    return record->second;
  }

  /// Drops the record at it; the record after it (or end()).
  iterator erase(iterator it) {
    spare_.push_back(*it.slot());  // kept for the room it has
    return iterator(live_.erase(it.slot()));
  }

 private:
  std::ptrdiff_t Size() const { return static_cast<std::ptrdiff_t>(live_.size()); }
  // Where handle stands among the live records; Size() for nowhere.
  std::ptrdiff_t Place(int handle) const {
    for (std::ptrdiff_t i = Size(); i > 0; --i) {
      if (live_[static_cast<size_t>(i - 1)]->first == handle) return i - 1;
    }
    return Size();
  }
  std::vector<std::unique_ptr<value_type>> records_;  // every record made
  Slots live_;                                        // the open handles', by handle
  Slots spare_;                                       // the closed handles'
};

}  // namespace pixo
