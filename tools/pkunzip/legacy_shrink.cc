// Method 1, shrink: LZW whose code width (9 to 13 bits) and table clearing
// are steered by the compressor. Code 256 escapes a control code: 1 widens
// the codes by one bit, 2 frees every leaf of the string tree so that its
// codes can be handed out again, lowest first.

#include <array>

#include "legacy_bits.h"
#include "legacy_codecs.h"

namespace pkunzip {
namespace {

constexpr int kFirstWidth = 9;
constexpr int kLastWidth = 13;
constexpr int kCodeCount = 1 << kLastWidth;
constexpr int kControl = 256;
constexpr int kFirstFree = 257;
constexpr int16_t kUnused = -1;

/// The string table: each code above 256 is a prefix code plus one byte.
struct ShrinkTable {
  std::array<int16_t, kCodeCount> prefix;
  std::array<uint8_t, kCodeCount> last_byte;
  std::array<uint8_t, kCodeCount> first_byte;  // first byte of the whole string
  int next_free = kFirstFree;

  ShrinkTable() {
    prefix.fill(kUnused);
    for (int code = 0; code < 256; ++code) {
      last_byte[code] = first_byte[code] = static_cast<uint8_t>(code);
    }
  }

  bool InUse(int code) const { return code < 256 || prefix[code] != kUnused; }

  void AdvanceNextFree() {
    while (next_free < kCodeCount && prefix[next_free] != kUnused) ++next_free;
  }

  // Frees the codes no other code builds on; the rest keep their strings.
  void PartialClear() {
    std::array<bool, kCodeCount> is_prefix{};
    for (int code = kFirstFree; code < kCodeCount; ++code) {
      if (prefix[code] != kUnused) is_prefix[prefix[code]] = true;
    }
    for (int code = kFirstFree; code < kCodeCount; ++code) {
      if (!is_prefix[code]) prefix[code] = kUnused;
    }
    next_free = kFirstFree;
    AdvanceNextFree();
  }
};

enum class Emit { kDone, kPastEnd, kBrokenChain };

// Writes the string of `code` to `out`, walking its prefixes back to a byte.
// A damaged stream can leave a chain through a freed code or a loop; no
// string is longer than the table, so a longer walk is one of those.
Emit EmitString(const ShrinkTable& table, int code, BoundedOutput* out) {
  std::array<uint8_t, kCodeCount> reversed;
  int count = 0;
  int at = code;
  while (at >= 256) {
    if (count == kCodeCount - 1 || !table.InUse(at)) return Emit::kBrokenChain;
    reversed[count++] = table.last_byte[at];
    at = table.prefix[at];
  }
  reversed[count++] = static_cast<uint8_t>(at);
  while (count > 0) {
    if (!out->Put(reversed[--count])) return Emit::kPastEnd;
  }
  return Emit::kDone;
}

}  // namespace

bool Unshrink(std::span<const uint8_t> data, uint64_t size, std::vector<uint8_t>* out,
              std::string* error) {
  static_assert(sizeof(ShrinkTable) < 64 * 1024);
  ShrinkTable table;
  BitReader bits(data);
  BoundedOutput output(out, size);
  int width = kFirstWidth;
  int previous = -1;

  while (!output.Full()) {
    int code = static_cast<int>(bits.Bits(width));
    if (bits.Overrun()) break;
    if (code == kControl) {
      int control = static_cast<int>(bits.Bits(width));
      if (bits.Overrun()) break;
      if (control == 1 && width < kLastWidth) {
        ++width;
      } else if (control == 2) {
        table.PartialClear();
      } else {
        *error = "shrunk data has an invalid control code";
        return false;
      }
      continue;
    }

    if (previous < 0) {
      // The first code of the stream, and only it, adds no string.
      if (code >= 256) {
        *error = "shrunk data starts with an undefined code";
        return false;
      }
    } else if (table.next_free < kCodeCount) {
      // The new string is the previous one plus the first byte of this one;
      // a code not yet defined can only be that very string (the
      // previous string followed by its own first byte).
      uint8_t first;
      if (table.InUse(code)) {
        first = table.first_byte[code];
      } else if (code == table.next_free) {
        first = table.first_byte[previous];
      } else {
        *error = "shrunk data uses an undefined code";
        return false;
      }
      // A partial clear just before may have freed the previous code itself;
      // the compressor still builds the new string on it, and so do we.
      int added = table.next_free;
      table.prefix[added] = static_cast<int16_t>(previous);
      table.last_byte[added] = first;
      table.first_byte[added] = table.first_byte[previous];
      table.AdvanceNextFree();
    } else if (!table.InUse(code)) {
      *error = "shrunk data uses an undefined code";
      return false;
    }

    Emit emitted = EmitString(table, code, &output);
    if (emitted == Emit::kPastEnd) {
      *error = "shrunk data runs past the end of the member";
      return false;
    }
    if (emitted == Emit::kBrokenChain) {
      *error = "shrunk data refers to a cleared code";
      return false;
    }
    previous = code;
  }

  if (!output.Full()) {
    *error = "shrunk data ends early";
    return false;
  }
  return true;
}

}  // namespace pkunzip
