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
#include <utility>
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
  explicit KnownStatTable(size_t capacity) : capacity_(capacity) {
    size_t slots = 16;
    while (slots < capacity * 2) slots *= 2;
    mask_ = slots - 1;
  }

  size_t size() const { return live_; }
  /// Records held, those of forgotten entries among them: never more than
  /// the table has slots.
  size_t RecordsHeld() const { return records_.size(); }
  size_t Slots() const { return slots_.size(); }
  bool empty() const { return live_ == 0; }

  /// The entry kept for key; nullptr for none. Good until the next Put.
  Entry* Find(const KnownStatKey& key) {
    Slot* s = SlotOf(key);
    return s ? &records_[s->record].entry : nullptr;
  }

  /// Keeps entry for key, in the place of what was kept for it.
  void Put(const KnownStatKey& key, const Entry& entry) {
    if (Entry* known = Find(key)) {
      *known = entry;
      return;
    }
    if (slots_.empty()) {
      slots_.resize(mask_ + 1);
      records_.reserve(capacity_);
    }
    // Erased slots are taken again; once they crowd the table (entries
    // forgotten and learned again, many times over), it is laid anew. So
    // it is once the records of forgotten entries outnumber the slots: an
    // entry forgotten and learned again takes its old slot but a new
    // record, and a run that does so for every file would otherwise keep
    // a record a file.
    if (used_ + 1 > (mask_ + 1) / 4 * 3 || records_.size() + 1 > mask_ + 1) Relay();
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
      if (s.record == kErased && !place) place = &s;
    }
    *place = {stamp_, TagOf(key.hash), static_cast<uint32_t>(records_.size())};
    records_.push_back({key.hash, key.dir, static_cast<uint32_t>(leaves_.size()),
                        static_cast<uint32_t>(key.leaf.size()), entry});
    leaves_.append(key.leaf);
    ++live_;
  }

  /// Forgets what was kept for key, if anything.
  void Erase(const KnownStatKey& key) {
    if (Slot* s = SlotOf(key)) {
      s->record = kErased;  // its record stays unused until a clear
      --live_;
    }
  }

  /// Forgets everything, keeping the room: no slot is wiped, a slot of an
  /// earlier generation counts as never used.
  void Clear() {
    live_ = 0;
    used_ = 0;
    records_.clear();
    leaves_.clear();
    if (++stamp_ == 0) {
      // After 65,535 clears: every slot is wiped once.
      for (Slot& s : slots_) s.stamp = 0;
      stamp_ = 1;
    }
  }

  void swap(KnownStatTable& other) {
    slots_.swap(other.slots_);
    records_.swap(other.records_);
    leaves_.swap(other.leaves_);
    std::swap(capacity_, other.capacity_);
    std::swap(mask_, other.mask_);
    std::swap(live_, other.live_);
    std::swap(used_, other.used_);
    std::swap(stamp_, other.stamp_);
  }

 private:
  // The slots are small, so that a question about an entry never kept
  // (most often the first about it) is answered from a few cache lines;
  // the records are kept in the order they came.
  struct Slot {
    uint16_t stamp = 0;  // the generation that used the slot; 0: never
    uint16_t tag = 0;    // the top bits of the key's hash
    uint32_t record = 0;
  };
  struct Record {
    uint64_t hash;
    uint32_t dir;
    uint32_t leaf_at;
    uint32_t leaf_size;
    Entry entry;
  };
  static constexpr uint32_t kErased = UINT32_MAX;

  static uint16_t TagOf(uint64_t hash) { return static_cast<uint16_t>(hash >> 48); }

  Slot* SlotOf(const KnownStatKey& key) {
    if (slots_.empty()) return nullptr;
    const uint16_t tag = TagOf(key.hash);
    for (size_t i = key.hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (s.stamp != stamp_) return nullptr;  // never used in this generation
      if (s.tag == tag && s.record != kErased && Matches(records_[s.record], key)) return &s;
    }
  }

  bool Matches(const Record& r, const KnownStatKey& key) const {
    return r.hash == key.hash && r.dir == key.dir && r.leaf_size == key.leaf.size() &&
           std::memcmp(leaves_.data() + r.leaf_at, key.leaf.data(), key.leaf.size()) == 0;
  }

  // Lays the live entries out anew, without the erased ones and the text
  // of their leaves; in twice the room, where they fill half of it.
  void Relay() {
    std::vector<Record> live;
    std::string leaves;
    for (const Slot& s : slots_) {
      if (s.stamp != stamp_ || s.record == kErased) continue;
      Record moved = records_[s.record];
      moved.leaf_at = static_cast<uint32_t>(leaves.size());
      leaves.append(leaves_, records_[s.record].leaf_at, moved.leaf_size);
      live.push_back(moved);
    }
    Clear();
    leaves_.swap(leaves);
    if ((live.size() + 1) * 2 > mask_ + 1) {
      mask_ = mask_ * 2 + 1;
      slots_.assign(mask_ + 1, Slot());
    }
    for (const Record& r : live) {
      size_t i = r.hash & mask_;
      while (slots_[i].stamp == stamp_) i = (i + 1) & mask_;
      slots_[i] = {stamp_, TagOf(r.hash), static_cast<uint32_t>(records_.size())};
      records_.push_back(r);
      ++used_;
      ++live_;
    }
  }

  std::vector<Slot> slots_;
  std::vector<Record> records_;  // the entries kept, erased ones too
  std::string leaves_;           // the leaves of the records, one after another
  size_t capacity_;
  size_t mask_;
  size_t live_ = 0;  // entries kept
  size_t used_ = 0;  // slots used in this generation, erased ones too
  uint16_t stamp_ = 1;
};

}  // namespace pixo
