/// One generation of what the host layer learned of entries, keyed by the
/// number of the entry's directory and its leaf name: a flat table with
/// open addressing, its leaves in one block of text. A staying file asks
/// it several questions: each costs one hash of the leaf, most often no
/// more than one probe, and no allocation once the table has its room.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace pixo {

/// A question's key: hashed once, asked of every generation.
struct KnownStatKey {
  uint32_t dir = 0;
  std::string_view leaf;
  uint64_t hash = 0;

  static KnownStatKey Of(uint32_t dir, std::string_view leaf) {
    // FNV-1a over the leaf, the directory's number folded in: leaves are
    // short, and a directory's leaves differ most often in a few bytes.
    uint64_t h = 0xcbf29ce484222325ull ^ (uint64_t{dir} * 0x9E3779B97F4A7C15ull);
    for (unsigned char c : leaf) h = (h ^ c) * 0x100000001b3ull;
    return {dir, leaf, h ^ (h >> 29)};
  }
};

template <typename Entry>
class KnownStatTable {
 public:
  /// Room for capacity entries, taken at the first entry kept; more
  /// entries than that make it grow.
  explicit KnownStatTable(size_t capacity) {
    size_t slots = 16;
    while (slots < capacity * 2) slots *= 2;
    mask_ = slots - 1;
  }

  size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

  /// The entry kept for key; nullptr for none.
  Entry* Find(const KnownStatKey& key) {
    Slot* s = SlotOf(key);
    return s ? &s->entry : nullptr;
  }

  /// Keeps entry for key, in the place of what was kept for it.
  void Put(const KnownStatKey& key, const Entry& entry) {
    if (Entry* known = Find(key)) {
      *known = entry;
      return;
    }
    if (slots_.empty()) slots_.resize(mask_ + 1);
    // Erased slots are taken again; once they crowd the table (entries
    // forgotten and learned again, many times over), it is laid anew.
    if (used_ + 1 > (mask_ + 1) / 4 * 3) Relay();
    Slot* place = nullptr;
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_) {
        if (!place) {
          place = &s;
          ++used_;
        }
        break;
      }
      if (s.erased && !place) place = &s;
    }
    place->stamp = stamp_;
    place->erased = false;
    place->hash = key.hash;
    place->dir = key.dir;
    place->leaf_at = static_cast<uint32_t>(leaves_.size());
    place->leaf_size = static_cast<uint32_t>(key.leaf.size());
    leaves_.append(key.leaf);
    place->entry = entry;
    ++live_;
  }

  /// Forgets what was kept for key, if anything.
  void Erase(const KnownStatKey& key) {
    if (Slot* s = SlotOf(key)) {
      s->erased = true;
      --live_;
    }
  }

  /// Forgets everything, keeping the room: no slot is wiped, a slot of an
  /// earlier generation counts as never used.
  void Clear() {
    live_ = 0;
    used_ = 0;
    leaves_.clear();
    if (++stamp_ == 0) {
      // After four billion clears: every slot is wiped once.
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }

  /// Forgets everything and gives the room back.
  void Release() {
    std::vector<Slot>().swap(slots_);
    std::string().swap(leaves_);
    live_ = 0;
    used_ = 0;
  }

  void swap(KnownStatTable& other) {
    slots_.swap(other.slots_);
    leaves_.swap(other.leaves_);
    std::swap(mask_, other.mask_);
    std::swap(live_, other.live_);
    std::swap(used_, other.used_);
    std::swap(stamp_, other.stamp_);
  }

 private:
  struct Slot {
    uint32_t stamp = 0;  // the generation that used the slot; 0: never
    bool erased = false;
    uint32_t dir = 0;
    uint32_t leaf_at = 0;
    uint32_t leaf_size = 0;
    uint64_t hash = 0;
    Entry entry{};
  };

  Slot* SlotOf(const KnownStatKey& key) {
    if (slots_.empty()) return nullptr;
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;  // never used in this generation
      if (!s.erased && Matches(s, key)) return &s;
    }
  }

  bool Matches(const Slot& s, const KnownStatKey& key) const {
    return s.hash == key.hash && s.dir == key.dir && s.leaf_size == key.leaf.size() &&
           std::memcmp(leaves_.data() + s.leaf_at, key.leaf.data(), key.leaf.size()) == 0;
  }

  // Lays the live entries out anew, without the erased slots and the
  // text of their leaves; in twice the room, where they fill half of it.
  void Relay() {
    std::vector<Slot> live;
    std::string leaves;
    for (const Slot& s : slots_) {
      if (s.stamp != stamp_ || s.erased) continue;
      Slot moved = s;
      moved.leaf_at = static_cast<uint32_t>(leaves.size());
      leaves.append(leaves_, s.leaf_at, s.leaf_size);
      live.push_back(moved);
    }
    Clear();
    leaves_.swap(leaves);
    if ((live.size() + 1) * 2 > mask_ + 1) {
      mask_ = mask_ * 2 + 1;
      slots_.assign(mask_ + 1, Slot());
    }
    for (const Slot& s : live) {
      size_t i = s.hash & mask_;
      while (slots_[i].stamp == stamp_) i = (i + 1) & mask_;
      slots_[i] = s;
      slots_[i].stamp = stamp_;
      ++used_;
      ++live_;
    }
  }

  std::vector<Slot> slots_;
  std::string leaves_;  // the leaves of the slots in use, one after another
  size_t mask_;
  size_t live_ = 0;  // entries kept
  size_t used_ = 0;  // slots used in this generation, erased ones too
  uint32_t stamp_ = 1;
};

}  // namespace pixo
