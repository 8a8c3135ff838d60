#include "platform/host_known_stats.h"

#include <gtest/gtest.h>

#include <string>

namespace pixo {
namespace {

using Table = KnownStatTable<int>;

KnownStatKey Key(uint32_t dir, const std::string& leaf) {
  return KnownStatKey::Of(dir, leaf);
}

TEST(KnownStatTableTest, TellsEntriesApartByDirectoryAndLeaf) {
  Table table(8);
  EXPECT_EQ(table.Find(Key(1, "cat.mag")), nullptr);  // nothing kept, no room taken
  table.Put(Key(1, "cat.mag"), 10);
  table.Put(Key(2, "cat.mag"), 20);
  table.Put(Key(1, "CAT.MAG"), 30);  // the host tells letter case apart
  table.Put(Key(1, "cat.ma"), 40);
  table.Put(Key(1, ""), 50);
  EXPECT_EQ(table.size(), 5u);
  struct Case {
    uint32_t dir;
    const char* leaf;
    int value;
  } cases[] = {
      {1, "cat.mag", 10}, {2, "cat.mag", 20}, {1, "CAT.MAG", 30}, {1, "cat.ma", 40}, {1, "", 50}};
  for (const Case& c : cases) {
    const int* found = table.Find(Key(c.dir, c.leaf));
    ASSERT_NE(found, nullptr) << c.dir << " " << c.leaf;
    EXPECT_EQ(*found, c.value) << c.dir << " " << c.leaf;
  }
  EXPECT_EQ(table.Find(Key(3, "cat.mag")), nullptr);
  EXPECT_EQ(table.Find(Key(1, "cat.mag2")), nullptr);
  // Kept again: the new value, in the place of the old one.
  table.Put(Key(2, "cat.mag"), 21);
  EXPECT_EQ(table.size(), 5u);
  EXPECT_EQ(*table.Find(Key(2, "cat.mag")), 21);
}

TEST(KnownStatTableTest, ForgetsOneEntryOrAll) {
  Table table(8);
  table.Put(Key(1, "a"), 1);
  table.Put(Key(1, "b"), 2);
  table.Erase(Key(1, "a"));
  table.Erase(Key(1, "missing"));
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.Find(Key(1, "a")), nullptr);
  EXPECT_EQ(*table.Find(Key(1, "b")), 2);
  table.Put(Key(1, "a"), 3);  // learned again after it was forgotten
  EXPECT_EQ(*table.Find(Key(1, "a")), 3);
  table.Clear();
  EXPECT_TRUE(table.empty());
  EXPECT_EQ(table.Find(Key(1, "a")), nullptr);
  EXPECT_EQ(table.Find(Key(1, "b")), nullptr);
  table.Put(Key(1, "b"), 4);
  EXPECT_EQ(*table.Find(Key(1, "b")), 4);
}

TEST(KnownStatTableTest, EntriesForgottenAndLearnedOverAndOverLoseNothing) {
  // Many more changes than the table has slots: the erased slots are
  // taken again and the table laid anew, with every live entry kept.
  Table table(16);
  for (int k = 0; k < 16; ++k) table.Put(Key(7, "keep" + std::to_string(k)), k);
  for (int round = 0; round < 500; ++round) {
    const std::string leaf = "churn" + std::to_string(round);
    table.Put(Key(7, leaf), round);
    table.Erase(Key(7, leaf));
  }
  EXPECT_EQ(table.size(), 16u);
  for (int k = 0; k < 16; ++k) {
    const int* found = table.Find(Key(7, "keep" + std::to_string(k)));
    ASSERT_NE(found, nullptr) << k;
    EXPECT_EQ(*found, k);
  }
  EXPECT_EQ(table.Find(Key(7, "churn499")), nullptr);
}

TEST(KnownStatTableTest, OneEntryForgottenAndLearnedOverAndOverKeepsItsRoom) {
  // A target learned, forgotten when pixo writes it and learned again, for
  // every file of a long run: the room stays what the table was given.
  Table table(16);
  table.Put(Key(3, "stays"), 1);
  for (int round = 0; round < 10000; ++round) {
    table.Put(Key(3, "target"), round);
    table.Erase(Key(3, "target"));
  }
  table.Put(Key(3, "target"), 7);
  EXPECT_LE(table.RecordsHeld(), table.Slots());
  EXPECT_EQ(table.size(), 2u);
  ASSERT_NE(table.Find(Key(3, "target")), nullptr);
  EXPECT_EQ(*table.Find(Key(3, "target")), 7);
  ASSERT_NE(table.Find(Key(3, "stays")), nullptr);
  EXPECT_EQ(*table.Find(Key(3, "stays")), 1);
}

TEST(KnownStatTableTest, GrowsPastItsRoomRatherThanLoseAnEntry) {
  Table table(4);
  for (int k = 0; k < 300; ++k) table.Put(Key(k % 3, std::to_string(k)), k);
  EXPECT_EQ(table.size(), 300u);
  for (int k = 0; k < 300; ++k) {
    const int* found = table.Find(Key(k % 3, std::to_string(k)));
    ASSERT_NE(found, nullptr) << k;
    EXPECT_EQ(*found, k);
  }
}

TEST(KnownStatTableTest, SwappedGenerationsKeepTheirOwnEntries) {
  Table newer(8);
  Table older(8);
  newer.Put(Key(1, "new"), 1);
  older.Put(Key(1, "old"), 2);
  older.Clear();  // each has a generation of its own
  older.Put(Key(1, "old"), 3);
  older.swap(newer);
  newer.Clear();
  EXPECT_EQ(*older.Find(Key(1, "new")), 1);
  EXPECT_EQ(older.Find(Key(1, "old")), nullptr);
  EXPECT_EQ(newer.Find(Key(1, "old")), nullptr);
  newer.Put(Key(1, "x"), 4);
  EXPECT_EQ(*newer.Find(Key(1, "x")), 4);
  EXPECT_EQ(older.size(), 1u);
}

}  // namespace
}  // namespace pixo
