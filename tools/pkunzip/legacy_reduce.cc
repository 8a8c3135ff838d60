// Methods 2 to 5, reduce. Two layers: each byte is coded by its "follower
// set", the up to 32 bytes that most often follow the byte before it; the
// bytes so decoded carry copy sequences escaped by DLE (144). The compression
// factor 1 to 4 says how many bits of the sequence's first byte belong to
// the distance instead of the length.

#include <array>

#include "legacy_bits.h"
#include "legacy_codecs.h"

namespace pkunzip {
namespace {

constexpr uint8_t kDle = 144;

struct FollowerSet {
  uint8_t count = 0;
  std::array<uint8_t, 32> bytes{};
};

// Bits needed for an index into a set of `count` bytes; a set of one still
// spends one bit on it.
int IndexBits(int count) {
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

}  // namespace

bool Unreduce(std::span<const uint8_t> data, int factor, uint64_t size, std::vector<uint8_t>* out,
              std::string* error) {
  if (factor < 1 || factor > 4) {
    *error = "invalid reduce compression factor";
    return false;
  }
  BitReader bits(data);
  BoundedOutput output(out, size);

  // The sets are stored from byte 255 down to byte 0.
  std::array<FollowerSet, 256> sets;
  for (int j = 255; j >= 0; --j) {
    sets[j].count = static_cast<uint8_t>(bits.Bits(6));
    if (sets[j].count > 32) {
      *error = "reduced data has a follower set of more than 32 bytes";
      return false;
    }
    for (int i = 0; i < sets[j].count; ++i) sets[j].bytes[i] = static_cast<uint8_t>(bits.Bits(8));
  }
  if (bits.Overrun()) {
    *error = "reduced data ends inside its follower sets";
    return false;
  }

  const int length_bits = 8 - factor;
  const uint32_t length_mask = (1u << length_bits) - 1;
  enum { kLiteral, kAfterDle, kLengthByte, kDistanceByte } state = kLiteral;
  uint32_t sequence = 0;  // the byte after DLE: distance high bits, length
  uint32_t length = 0;
  uint8_t last = 0;

  while (!output.Full()) {
    // The follower layer: one byte of the middle stream.
    const FollowerSet& set = sets[last];
    uint8_t byte;
    if (set.count == 0 || bits.Bits(1) == 1) {
      byte = static_cast<uint8_t>(bits.Bits(8));
    } else {
      uint32_t index = bits.Bits(IndexBits(set.count));
      if (index >= set.count) {
        *error = "reduced data indexes past a follower set";
        return false;
      }
      byte = set.bytes[index];
    }
    if (bits.Overrun()) {
      *error = "reduced data ends early";
      return false;
    }
    last = byte;

    // The copy layer.
    bool fits = true;
    switch (state) {
      case kLiteral:
        if (byte == kDle) {
          state = kAfterDle;
        } else {
          fits = output.Put(byte);
        }
        break;
      case kAfterDle:
        if (byte == 0) {
          fits = output.Put(kDle);
          state = kLiteral;
        } else {
          sequence = byte;
          length = byte & length_mask;
          state = length == length_mask ? kLengthByte : kDistanceByte;
        }
        break;
      case kLengthByte:
        length += byte;
        state = kDistanceByte;
        break;
      case kDistanceByte: {
        uint64_t distance = (sequence >> length_bits) * 256 + byte + 1;
        fits = output.CopyBack(distance, length + 3);
        state = kLiteral;
        break;
      }
    }
    if (!fits) {
      *error = "reduced data runs past the end of the member";
      return false;
    }
  }
  return true;
}

}  // namespace pkunzip
