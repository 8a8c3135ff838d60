#include <gtest/gtest.h>

#include "legacy_codecs.h"
#include "legacy_test_util.h"

namespace pkunzip {
namespace {

constexpr uint16_t kLargeDictionary = 2;
constexpr uint16_t kLiteralTree = 4;

// An implode stream over trees in which every value has the same length:
// 8 bits for the 256 literals, 6 for the 64 lengths and distances. Equal
// lengths give value v the code count-1-v.
class ImplodeWriter {
 public:
  explicit ImplodeWriter(uint16_t flags) : flags_(flags) {
    if (flags_ & kLiteralTree) Tree(256, 8);
    Tree(64, 6);
    Tree(64, 6);
  }
  ImplodeWriter& Literal(uint8_t byte) {
    writer_.Bits(1, 1);
    if (flags_ & kLiteralTree) {
      writer_.Code(255u - byte, 8);
    } else {
      writer_.Bits(byte, 8);
    }
    return *this;
  }
  ImplodeWriter& Match(uint32_t distance, uint32_t length) {
    int low_bits = (flags_ & kLargeDictionary) ? 7 : 6;
    uint32_t minimum = (flags_ & kLiteralTree) ? 3 : 2;
    writer_.Bits(0, 1).Bits((distance - 1) & ((1u << low_bits) - 1), low_bits);
    writer_.Code(63 - ((distance - 1) >> low_bits), 6);
    uint32_t code = std::min(length - minimum, 63u);
    writer_.Code(63 - code, 6);
    if (code == 63) writer_.Bits(length - minimum - 63, 8);
    return *this;
  }
  BitWriter& raw() { return writer_; }
  std::vector<uint8_t> bytes() const { return writer_.bytes(); }

 private:
  // Runs of at most 16 values per description byte.
  void Tree(int count, int length) {
    writer_.Bits(static_cast<uint32_t>(count / 16 - 1), 8);
    for (int i = 0; i < count / 16; ++i) writer_.Bits(15u << 4 | (length - 1), 8);
  }
  uint16_t flags_;
  BitWriter writer_;
};

class ExplodeVariantTest : public testing::TestWithParam<uint16_t> {};

// Each variant reads its own number of low distance bits and its own
// minimum match length; a wrong one would garble every match after it.
TEST_P(ExplodeVariantTest, DecodesLiteralsAndMatches) {
  uint16_t flags = GetParam();
  ImplodeWriter writer(flags);
  writer.Literal('x').Literal('y').Match(2, 4);  // "xyxy" + "xy"
  writer.Match(1, 3 + 63 + 20);                  // a length past the tree: extra byte
  for (int i = 0; i < 200; ++i) writer.Literal(static_cast<uint8_t>('A' + i % 26));
  writer.Match(200, 5);   // high distance bits in use
  writer.Match(4000, 3);  // before the start: zeros
  std::string expected = "xyxyxy" + std::string(86, 'y');
  std::string letters;
  for (int i = 0; i < 200; ++i) letters += static_cast<char>('A' + i % 26);
  expected += letters + letters.substr(0, 5) + std::string(3, '\0');

  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(Explode(writer.bytes(), flags, expected.size(), &out, &error)) << error;
  EXPECT_EQ(AsText(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, ExplodeVariantTest,
                         testing::Values(0, kLargeDictionary, kLiteralTree,
                                         kLargeDictionary | kLiteralTree),
                         [](const testing::TestParamInfo<uint16_t>& info) {
                           return std::string(info.param & kLargeDictionary ? "8K" : "4K") +
                                  (info.param & kLiteralTree ? "ThreeTrees" : "TwoTrees");
                         });

struct BadImplode {
  const char* name;
  std::vector<uint8_t> stream;
  uint64_t size;
};

class ExplodeRejectTest : public testing::TestWithParam<BadImplode> {};

TEST_P(ExplodeRejectTest, FailsWithAReason) {
  const BadImplode& c = GetParam();
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(Explode(c.stream, 0, c.size, &out, &error));
  EXPECT_FALSE(error.empty());
}

// Two trees of 64 values from the given description bytes.
std::vector<uint8_t> Trees(std::vector<uint8_t> length_tree, std::vector<uint8_t> tail = {}) {
  BitWriter writer;
  writer.Bits(static_cast<uint32_t>(length_tree.size() - 1), 8);
  for (uint8_t byte : length_tree) writer.Bits(byte, 8);
  writer.Bits(3, 8);
  for (int i = 0; i < 4; ++i) writer.Bits(0xf5, 8);
  for (uint8_t byte : tail) writer.Bits(byte, 8);
  return writer.bytes();
}

std::vector<uint8_t> MatchPastEnd() {
  ImplodeWriter writer(0);
  writer.Literal('a').Match(1, 10);
  return writer.bytes();
}

std::vector<uint8_t> UnusedCode() {
  // 64 lengths of 7 bits fill half the code space; seven 1 bits are no code.
  BitWriter writer;
  writer.Bits(3, 8);
  for (int i = 0; i < 4; ++i) writer.Bits(0xf6, 8);
  writer.Bits(3, 8);
  for (int i = 0; i < 4; ++i) writer.Bits(0xf5, 8);
  writer.Bits(0, 1).Bits(0, 6).Code(0, 6).Code(0x7f, 7);
  return writer.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ExplodeRejectTest,
    testing::Values(BadImplode{"TreeOfTooFewValues", Trees({0xf5, 0xf5, 0xf5}), 1},
                    BadImplode{"TreeOfTooManyValues", Trees({0xf5, 0xf5, 0xf5, 0xf5, 0x05}), 1},
                    // 64 codes of 5 bits need twice the code space there is.
                    BadImplode{"OversubscribedTree", Trees({0xf4, 0xf4, 0xf4, 0xf4}), 1},
                    BadImplode{"CodeOfNoValue", UnusedCode(), 1},
                    BadImplode{"EndsInsideTheTrees", {0x03, 0xf5}, 1},
                    BadImplode{"EndsAfterTheTrees", Trees({0xf5, 0xf5, 0xf5, 0xf5}), 1},
                    BadImplode{"MatchPastRecordedSize", MatchPastEnd(), 5}),
    [](const testing::TestParamInfo<BadImplode>& info) { return info.param.name; });

}  // namespace
}  // namespace pkunzip
