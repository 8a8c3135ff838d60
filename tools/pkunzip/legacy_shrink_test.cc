#include <gtest/gtest.h>

#include "legacy_codecs.h"
#include "legacy_test_util.h"

namespace pkunzip {
namespace {

// A shrink stream as a list of codes; 256 then 1 widens the codes that follow.
std::vector<uint8_t> Codes(std::initializer_list<int> codes) {
  BitWriter writer;
  int width = 9;
  bool after_control = false;
  for (int code : codes) {
    writer.Bits(static_cast<uint32_t>(code), width);
    if (after_control && code == 1) ++width;
    after_control = !after_control && code == 256;
  }
  return writer.bytes();
}

struct ShrinkCase {
  const char* name;
  std::vector<uint8_t> stream;
  uint64_t size;
  const char* expected;  // nullptr: an error
};

class UnshrinkTest : public testing::TestWithParam<ShrinkCase> {};

TEST_P(UnshrinkTest, DecodesOrRejects) {
  const ShrinkCase& c = GetParam();
  std::vector<uint8_t> out;
  std::string error;
  bool ok = Unshrink(c.stream, c.size, &out, &error);
  if (c.expected) {
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(AsText(out), c.expected);
  } else {
    EXPECT_FALSE(ok);
    EXPECT_FALSE(error.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, UnshrinkTest,
    testing::Values(
        // 257 = "ab" once 'b' arrives; 259 is not yet defined when read, so it
        // is the previous string plus its own first byte.
        ShrinkCase{"CodesBuildStrings", Codes({'a', 'b', 257, 259}), 7, "abababa"},
        ShrinkCase{"WiderCodesAfterControlOne", Codes({'a', 256, 1, 'b', 257}), 4, "abab"},
        // The clear frees the leaves 257 "ab" and 258 "bc"; 257 is then "cd".
        ShrinkCase{"PartialClearReusesLowestCode", Codes({'a', 'b', 'c', 256, 2, 'd', 257}), 6,
                   "abcdcd"},
        // 257 "ab" is the prefix of 259 "abc" and survives; the leaves 258
        // and 259 go, and 258 becomes "cd".
        ShrinkCase{"PartialClearKeepsPrefixes", Codes({'a', 'b', 257, 'c', 256, 2, 'd', 257, 258}),
                   10, "ababcdabcd"},
        ShrinkCase{"EmptyMember", {}, 0, ""},
        ShrinkCase{"InvalidControlCode", Codes({'a', 256, 3, 'b'}), 2, nullptr},
        ShrinkCase{"WidthPastThirteenBits",
                   Codes({'a', 256, 1, 256, 1, 256, 1, 256, 1, 256, 1, 'b'}), 2, nullptr},
        ShrinkCase{"FirstCodeNotAByte", Codes({257}), 1, nullptr},
        ShrinkCase{"CodeNotYetDefined", Codes({'a', 'b', 300}), 4, nullptr},
        ShrinkCase{"StreamEndsEarly", Codes({'a', 'b'}), 3, nullptr},
        ShrinkCase{"StringPastRecordedSize", Codes({'a', 'b', 257}), 3, nullptr},
        // The clear frees 257, the previous code; the next string then gets
        // 257 itself as its prefix, a loop that must end in an error.
        ShrinkCase{"LoopThroughClearedPreviousCode", Codes({'a', 'b', 257, 256, 2, 'c', 257}), 8,
                   nullptr}),
    [](const testing::TestParamInfo<ShrinkCase>& info) { return info.param.name; });

}  // namespace
}  // namespace pkunzip
