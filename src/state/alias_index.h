/// Where each alias name stands in the alias table: a name is looked up
/// among the few entries that hold it, not compared with every entry, so
/// the cost of a lookup does not grow with the table.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/text.h"
#include "state/text_memo.h"

namespace pixo {

struct AliasEntry;

class AliasIndex {
 public:
  /// Indexes entries 1 to count of table. The table must not change
  /// afterwards; a table of another count is not covered.
  void Build(const AliasEntry* table, int count);
  /// Whether the index describes a table of count entries.
  bool Covers(int count) const { return built_ && count_ == count; }
  /// Author names cleaned with this table, by the name cut to 16 bytes
  /// (CleanAuthorName): they hold as long as the index, and go when it is
  /// built again.
  TextMemo<Text<8>>& CleanedNames() { return cleaned_; }
  /// The positions of the entries that hold name, ascending; nullptr for
  /// none.
  const std::vector<int>* PositionsOf(std::string_view name) const;

 private:
  bool built_ = false;
  int count_ = 0;
  TextMemo<Text<8>> cleaned_;
  std::unordered_map<std::string, std::vector<int>, TextKeyHash, std::equal_to<>> positions_;
};

}  // namespace pixo
