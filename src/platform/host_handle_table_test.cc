/*
 * Drives the handle table with a small record whose renewal empties the path but keeps its buffer.
 * Handles are added out of order, dropped during a walk and reused, then read back by lookup and
 * iteration. Addresses are compared as well as values, since references must hold while other
 * handles come and go.
 */
#include "platform/host_handle_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixo {
namespace {

struct Record {
  std::string path;
  int value = 0;
};

// As the open-file table renews its records: the path's room stays.
struct RenewRecord {
  void operator()(Record& r) const {
    std::string room = std::move(r.path);
    // Clearing drops the characters but not the capacity, which the moves carry out and back
    // around the reset.
    room.clear();
    r = Record();
    r.path = std::move(room);
  }
};

using Table = HandleTable<Record, RenewRecord>;

std::vector<int> Handles(const Table& table) {
  std::vector<int> out;
  for (const auto& [handle, record] : table) out.push_back(handle);
  return out;
}

TEST(HandleTableTest, KeepsHandlesInOrderWhateverTheOrderAdded) {
  Table table;
  // Adding 7 after 5, 6, 9 steps back past 9 and lands behind 6.
  for (int handle : {5, 6, 9, 7, 12, 8}) table[handle].value = handle * 10;
  EXPECT_EQ(Handles(table), (std::vector<int>{5, 6, 7, 8, 9, 12}));
  EXPECT_EQ(table.rbegin()->first, 12);  // the newest, as the source of a copy is found
  ASSERT_NE(table.find(7), table.end());
  EXPECT_EQ(table.find(7)->second.value, 70);
  EXPECT_EQ(table.find(10), table.end());
  // Asking again finds the record, it makes no second one.
  table[7].value = 1;
  EXPECT_EQ(table.size(), 6u);
  EXPECT_EQ(table.find(7)->second.value, 1);
}

TEST(HandleTableTest, EraseGivesTheNextRecordSoALoopCanDropAsItGoes) {
  Table table;
  for (int handle = 5; handle < 11; ++handle) table[handle].value = handle % 2;
  for (auto it = table.begin(); it != table.end();) {
    // Erasing invalidates the iterator, so the walk goes on from the returned one.
    it = it->second.value ? table.erase(it) : std::next(it);
  }
  EXPECT_EQ(Handles(table), (std::vector<int>{6, 8, 10}));
  table.erase(table.find(10));
  table.erase(table.find(6));
  EXPECT_EQ(Handles(table), (std::vector<int>{8}));
}

TEST(HandleTableTest, ARecordStaysPutWhileOthersComeAndGo) {
  Table table;
  Record& kept = table[5];
  kept.path = "/collection/new/cat.mag";
  // These 34 additions may reallocate the pointer array, but each record has its own heap block.
  for (int handle = 6; handle < 40; ++handle) table[handle].value = handle;
  for (int handle = 6; handle < 40; handle += 2) table.erase(table.find(handle));
  EXPECT_EQ(&table.find(5)->second, &kept);
  EXPECT_EQ(kept.path, "/collection/new/cat.mag");
}

TEST(HandleTableTest, AClosedRecordComesBackNewWithTheRoomOfItsPath) {
  Table table;
  Record& first = table[5];
  // 200 characters outgrow a string's inline buffer, so the pointer below names heap memory that
  // moves can hand over.
  first.path.assign(200, 'x');
  first.value = 7;
  const char* room = first.path.data();
  table.erase(table.find(5));
  Record& next = table[6];
  EXPECT_EQ(next.value, 0);
  EXPECT_TRUE(next.path.empty());
  next.path.assign(150, 'y');
  EXPECT_EQ(next.path.data(), room);  // no allocation for the next open's path
  EXPECT_EQ(Handles(table), (std::vector<int>{6}));
}

}  // namespace
}  // namespace pixo
