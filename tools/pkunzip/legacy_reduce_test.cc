#include <gtest/gtest.h>

#include "legacy_codecs.h"
#include "legacy_test_util.h"

namespace pkunzip {
namespace {

constexpr uint8_t kDle = 144;

// A reduce stream whose follower sets are all empty, so every byte of the
// middle layer is written as it is.
std::vector<uint8_t> Plain(std::initializer_list<int> bytes) {
  BitWriter writer;
  for (int j = 0; j < 256; ++j) writer.Bits(0, 6);
  for (int byte : bytes) writer.Bits(static_cast<uint32_t>(byte), 8);
  return writer.bytes();
}

class UnreduceFactorTest : public testing::TestWithParam<int> {};

// The same copy sequences under each factor: the byte after DLE holds the
// length in its low 8-factor bits and the distance's high bits above them.
TEST_P(UnreduceFactorTest, CopiesLengthsAndDistancesOfTheFactor) {
  int factor = GetParam();
  int length_bits = 8 - factor;
  int mask = (1 << length_bits) - 1;
  auto sequence = [&](int high, int length_low) { return (high << length_bits) | length_low; };
  std::vector<uint8_t> stream = Plain({
      'a', 'b', kDle, sequence(0, 2), 1,  // 5 bytes from 2 back: "ababa"
      kDle, 0,                            // DLE itself
      kDle, sequence(0, mask), 10, 0,     // mask + 10 + 3 bytes from 1 back
      kDle, sequence(1, 0), 255,          // 3 bytes from 512 back: before the start
  });
  std::string expected = "abababa";
  expected += static_cast<char>(kDle);
  expected += std::string(static_cast<size_t>(mask + 13), static_cast<char>(kDle));
  expected += std::string(3, '\0');

  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(Unreduce(stream, factor, expected.size(), &out, &error)) << error;
  EXPECT_EQ(AsText(out), expected);
}

INSTANTIATE_TEST_SUITE_P(Factors, UnreduceFactorTest, testing::Values(1, 2, 3, 4));

// Follower sets: S(0) = {'q'} takes a one-bit index, S('q') = {'r','s','t'}
// a two-bit one; a 1 bit before a byte means it is written out in full.
std::vector<uint8_t> WithFollowers() {
  BitWriter writer;
  for (int j = 255; j >= 0; --j) {
    if (j == 'q') {
      writer.Bits(3, 6).Bits('r', 8).Bits('s', 8).Bits('t', 8);
    } else if (j == 0) {
      writer.Bits(1, 6).Bits('q', 8);
    } else {
      writer.Bits(0, 6);
    }
  }
  writer.Bits(0, 1).Bits(0, 1);    // 'q' from S(0)
  writer.Bits(0, 1).Bits(2, 2);    // 't' from S('q')
  writer.Bits('q', 8);             // S('t') is empty: a whole byte
  writer.Bits(1, 1).Bits('z', 8);  // after 'q', a byte outside its set
  writer.Bits(0, 8);               // S('z') is empty: a whole byte
  return writer.bytes();
}

TEST(UnreduceTest, FollowerSetsCodeFrequentBytesShort) {
  std::vector<uint8_t> out;
  std::string error;
  ASSERT_TRUE(Unreduce(WithFollowers(), 1, 5, &out, &error)) << error;
  EXPECT_EQ(AsText(out), std::string("qtqz") + '\0');
}

struct BadReduce {
  const char* name;
  std::vector<uint8_t> stream;
  int factor;
  uint64_t size;
};

class UnreduceRejectTest : public testing::TestWithParam<BadReduce> {};

TEST_P(UnreduceRejectTest, FailsWithAReason) {
  const BadReduce& c = GetParam();
  std::vector<uint8_t> out;
  std::string error;
  EXPECT_FALSE(Unreduce(c.stream, c.factor, c.size, &out, &error));
  EXPECT_FALSE(error.empty());
}

std::vector<uint8_t> IndexPastSet() {
  BitWriter writer;
  for (int j = 255; j >= 1; --j) writer.Bits(0, 6);
  writer.Bits(3, 6).Bits('r', 8).Bits('s', 8).Bits('t', 8);  // S(0), 2-bit index
  writer.Bits(0, 1).Bits(3, 2);
  return writer.bytes();
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnreduceRejectTest,
    testing::Values(BadReduce{"FactorOutOfRange", Plain({'a'}), 5, 1},
                    BadReduce{"SetOfMoreThan32", std::vector<uint8_t>(200, 0xff), 1, 1},
                    BadReduce{"EndsInsideTheSets", std::vector<uint8_t>(10, 0), 1, 1},
                    BadReduce{"IndexPastTheSet", IndexPastSet(), 1, 1},
                    BadReduce{"StreamEndsEarly", Plain({'a', 'b'}), 1, 3},
                    BadReduce{"CopyPastRecordedSize", Plain({'a', kDle, 5, 1}), 1, 4}),
    [](const testing::TestParamInfo<BadReduce>& info) { return info.param.name; });

}  // namespace
}  // namespace pkunzip
