/// Answers kept for the run under the text they were worked out for: what
/// is the same for every file of an author (or of a directory) is worked
/// out for its first file only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pixo {

/// A hash of texts that finds a std::string key by a string_view as it
/// stands: no key is built for a lookup.
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

/// A flat table with open addressing, its texts in one block: a file asks
/// each memo about its author or its directory, and a hit costs one hash
/// of the text, most often one probe and one comparison.
template <typename Value>
class TextMemo {
 public:
  /// At most this many answers are kept; past them every answer is worked
  /// out afresh, so memory stays bounded however many texts a run meets.
  static constexpr size_t kCapacity = 4096;

  /// The answer kept for key; nullptr for none. Good until the next Keep.
  const Value* Find(std::string_view key) const {
    if (slots_.empty()) return nullptr;
    const uint64_t hash = HashOf(key);
    for (size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.hash == hash && TextOf(s) == key) return &s.value;
    }
  }
  /// Keeps the answer for key, unless one is kept for it already or the
  /// memo is full.
  void Keep(std::string_view key, const Value& value) {
    if (size_ >= kCapacity || Find(key)) return;
    if ((size_ + 1) * 2 > slots_.size()) Grow();
    Place(HashOf(key), static_cast<uint32_t>(texts_.size()), static_cast<uint32_t>(key.size()),
          value);
    texts_.append(key);
  }
  void Forget() {
    std::vector<Slot>().swap(slots_);
    std::string().swap(texts_);
    size_ = 0;
  }

 private:
  struct Slot {
    uint64_t hash = 0;
    uint32_t text_at = 0;
    uint32_t text_size = 0;
    bool used = false;
    Value value{};
  };

  static uint64_t HashOf(std::string_view text) {
    uint64_t h = 0xcbf29ce484222325ull;  // FNV-1a: the texts are short
    for (unsigned char c : text) h = (h ^ c) * 0x100000001b3ull;
    return h ^ (h >> 32);
  }
  std::string_view TextOf(const Slot& s) const {
    return std::string_view(texts_).substr(s.text_at, s.text_size);
  }
  void Place(uint64_t hash, uint32_t text_at, uint32_t text_size, const Value& value) {
    size_t i = hash & (slots_.size() - 1);
    while (slots_[i].used) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = {hash, text_at, text_size, true, value};
    ++size_;
  }
  // Twice the room (16 slots at first), the answers laid out anew.
  void Grow() {
    std::vector<Slot> old(slots_.empty() ? 16 : slots_.size() * 2);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& s : old) {
      if (s.used) Place(s.hash, s.text_at, s.text_size, s.value);
    }
  }

  std::vector<Slot> slots_;  // a power of two of them, at most half used
  std::string texts_;        // the keys, one after another
  size_t size_ = 0;
};

}  // namespace pixo
