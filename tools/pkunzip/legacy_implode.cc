// Method 6, implode: a sliding dictionary of 4K or 8K whose literals (when a
// third tree is present), lengths and distance high bits are Shannon-Fano
// coded. The trees come first, as run-length coded lists of code lengths.

#include <algorithm>
#include <array>

#include "legacy_bits.h"
#include "legacy_codecs.h"

namespace pkunzip {
namespace {

constexpr int kMaxCodeLength = 16;

/// A Shannon-Fano code read back from its code lengths.
///
/// The codes are assigned as the application note describes: values sorted
/// by length (stable), then counted up from zero starting at the last, so
/// that the longest codes are the smallest numbers, each left-aligned in 16
/// bits. In the stream each code appears bit-reversed: its most significant
/// bit comes first. Codes of one length are consecutive
/// numbers, so decoding keeps per length the smallest code, its count and
/// where its values sit in the sorted list.
struct ShannonFanoTree {
  std::array<uint16_t, 256> sorted_values{};
  std::array<uint32_t, kMaxCodeLength + 1> first_code{};  // smallest code of each length
  std::array<uint16_t, kMaxCodeLength + 1> count{};
  std::array<uint16_t, kMaxCodeLength + 1> first_index{};  // into sorted_values
};

// Reads a tree of `value_count` codes. False for a description that runs out,
// names the wrong number of values, or whose codes do not fit in 16 bits.
bool ReadTree(BitReader* bits, int value_count, ShannonFanoTree* tree) {
  std::array<uint8_t, 256> lengths{};
  int described = 0;
  int bytes = static_cast<int>(bits->Bits(8)) + 1;
  for (int i = 0; i < bytes; ++i) {
    uint32_t byte = bits->Bits(8);
    int run = static_cast<int>(byte >> 4) + 1;
    int length = static_cast<int>(byte & 15) + 1;
    if (described + run > value_count) return false;
    for (int k = 0; k < run; ++k) lengths[described++] = static_cast<uint8_t>(length);
  }
  if (bits->Overrun() || described != value_count) return false;

  // Stable sort by length: count, then place.
  tree->count.fill(0);
  for (int v = 0; v < value_count; ++v) ++tree->count[lengths[v]];
  uint16_t index = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    tree->first_index[length] = index;
    index = static_cast<uint16_t>(index + tree->count[length]);
  }
  std::array<uint16_t, kMaxCodeLength + 1> next = tree->first_index;
  for (int v = 0; v < value_count; ++v) tree->sorted_values[next[lengths[v]]++] = uint16_t(v);

  // Codes counted up from the longest length, as 16-bit left-aligned values.
  uint32_t code = 0;
  for (int length = kMaxCodeLength; length >= 1; --length) {
    if (tree->count[length] == 0) continue;
    uint32_t step = 1u << (kMaxCodeLength - length);
    tree->first_code[length] = code >> (kMaxCodeLength - length);
    code += step * tree->count[length];
    if (code > (1u << kMaxCodeLength)) return false;
  }
  return true;
}

// Decodes one value; -1 when the bits match no code.
int DecodeValue(BitReader* bits, const ShannonFanoTree& tree) {
  uint32_t code = 0;
  for (int length = 1; length <= kMaxCodeLength; ++length) {
    code = (code << 1) | bits->Bits(1);
    // Within one length, the first value in sorted order has the largest code.
    uint32_t count = tree.count[length];
    if (count != 0 && code >= tree.first_code[length] && code - tree.first_code[length] < count) {
      uint32_t from_top = count - 1 - (code - tree.first_code[length]);
      return tree.sorted_values[tree.first_index[length] + from_top];
    }
  }
  return -1;
}

}  // namespace

bool Explode(std::span<const uint8_t> data, uint16_t flags, uint64_t size,
             std::vector<uint8_t>* out, std::string* error) {
  const bool large_dictionary = (flags & 2) != 0;
  const bool literal_tree = (flags & 4) != 0;
  const int low_distance_bits = large_dictionary ? 7 : 6;
  const uint32_t minimum_match = literal_tree ? 3 : 2;

  BitReader bits(data);
  BoundedOutput output(out, size);
  ShannonFanoTree literals, lengths, distances;
  if ((literal_tree && !ReadTree(&bits, 256, &literals)) || !ReadTree(&bits, 64, &lengths) ||
      !ReadTree(&bits, 64, &distances)) {
    *error = "imploded data has an invalid Shannon-Fano tree";
    return false;
  }

  while (!output.Full()) {
    bool fits;
    if (bits.Bits(1) == 1) {
      int literal = literal_tree ? DecodeValue(&bits, literals) : static_cast<int>(bits.Bits(8));
      if (literal < 0) {
        *error = "imploded data has an invalid literal code";
        return false;
      }
      fits = output.Put(static_cast<uint8_t>(literal));
    } else {
      uint32_t low = bits.Bits(low_distance_bits);
      int high = DecodeValue(&bits, distances);
      int length_code = DecodeValue(&bits, lengths);
      if (high < 0 || length_code < 0) {
        *error = "imploded data has an invalid distance or length code";
        return false;
      }
      uint32_t length = static_cast<uint32_t>(length_code) + minimum_match;
      if (length_code == 63) length += bits.Bits(8);
      uint64_t distance = ((static_cast<uint32_t>(high) << low_distance_bits) | low) + 1;
      fits = output.CopyBack(distance, length);
    }
    if (bits.Overrun()) {
      *error = "imploded data ends early";
      return false;
    }
    if (!fits) {
      *error = "imploded data runs past the end of the member";
      return false;
    }
  }
  return true;
}

}  // namespace pkunzip
