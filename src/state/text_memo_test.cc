#include "state/text_memo.h"

#include <gtest/gtest.h>

#include <string>

namespace pixo {
namespace {

TEST(TextMemoTest, FindsWhatWasKeptByItsWholeText) {
  TextMemo<int> memo;
  EXPECT_EQ(memo.Find("AU042"), nullptr);
  memo.Keep("AU042", 42);
  memo.Keep("AU04", 4);
  memo.Keep("au042", 7);  // letter case makes another text
  memo.Keep("", 0);
  struct Case {
    const char* key;
    int value;
  } cases[] = {{"AU042", 42}, {"AU04", 4}, {"au042", 7}, {"", 0}};
  for (const Case& c : cases) {
    const int* found = memo.Find(c.key);
    ASSERT_NE(found, nullptr) << c.key;
    EXPECT_EQ(*found, c.value) << c.key;
  }
  EXPECT_EQ(memo.Find("AU0420"), nullptr);
  EXPECT_EQ(memo.Find("AU043"), nullptr);
  // The first answer kept for a text stands.
  memo.Keep("AU042", 1);
  EXPECT_EQ(*memo.Find("AU042"), 42);
}

TEST(TextMemoTest, KeepsUpToItsCapacityAndForgetsOnRequest) {
  TextMemo<int> memo;
  const int capacity = static_cast<int>(TextMemo<int>::kCapacity);
  for (int k = 0; k < capacity + 10; ++k) memo.Keep("C:\\DEST\\A" + std::to_string(k), k);
  for (int k = 0; k < capacity; ++k) {
    const int* found = memo.Find("C:\\DEST\\A" + std::to_string(k));
    ASSERT_NE(found, nullptr) << k;
    EXPECT_EQ(*found, k);
  }
  // Past the capacity nothing more is kept: those are worked out afresh.
  EXPECT_EQ(memo.Find("C:\\DEST\\A" + std::to_string(capacity)), nullptr);
  memo.Forget();
  EXPECT_EQ(memo.Find("C:\\DEST\\A0"), nullptr);
  memo.Keep("C:\\DEST\\A0", 5);
  EXPECT_EQ(*memo.Find("C:\\DEST\\A0"), 5);
}

}  // namespace
}  // namespace pixo
