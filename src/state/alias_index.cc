#include "state/alias_index.h"

#include "state/run_state.h"

namespace pixo {

void AliasIndex::Build(const AliasEntry* table, int count) {
  positions_.clear();
  cleaned_.Forget();
  for (int k = 1; k <= count; ++k) positions_[std::string(table[k].name.View())].push_back(k);
  count_ = count;
  built_ = true;
}

const std::vector<int>* AliasIndex::PositionsOf(std::string_view name) const {
  auto it = positions_.find(name);
  return it == positions_.end() ? nullptr : &it->second;
}

}  // namespace pixo
