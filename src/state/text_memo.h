/// Answers kept for the run under the text they were worked out for: what
/// is the same for every file of an author (or of a directory) is worked
/// out for its first file only.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace pixo {

/// A hash of texts that finds a std::string key by a string_view as it
/// stands: no key is built for a lookup.
struct TextKeyHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename Value>
class TextMemo {
 public:
  /// At most this many answers are kept; past them every answer is worked
  /// out afresh, so memory stays bounded however many texts a run meets.
  static constexpr size_t kCapacity = 4096;

  /// The answer kept for key; nullptr for none.
  const Value* Find(std::string_view key) const {
    auto it = answers_.find(key);
    return it == answers_.end() ? nullptr : &it->second;
  }
  /// Keeps the answer for key, unless the memo is full.
  void Keep(std::string_view key, const Value& value) {
    if (answers_.size() < kCapacity) answers_.emplace(std::string(key), value);
  }
  void Forget() { answers_.clear(); }

 private:
  std::unordered_map<std::string, Value, TextKeyHash, std::equal_to<>> answers_;
};

}  // namespace pixo
