#include "config/group_line.h"

namespace pixo {

namespace {

bool AddAlias(RunState& rs, std::string_view name, int group, int* alias_count) {
  if (*alias_count >= kAliasCapacity) return false;
  ++*alias_count;
  AliasEntry& entry = rs.AliasTable[*alias_count];
  entry.name = name;
  entry.group = static_cast<uint16_t>(group);
  return true;
}

}  // namespace

bool AddGroupLine(RunState& rs, const Text255& line, int group, int* alias_count) {
  // Aliases of a group that has no place in the table would map to
  // nothing, so such a line is left out whole.
  if (group > kGroupCapacity) return false;

  int comma = line.Pos(',');
  rs.GroupNames[group] = comma == 0 ? std::string_view() : line.Sub(1, comma - 1);

  bool fit = true;
  Text255 rest = line;
  // The first element is taken even from a line without ",": then it is
  // empty and nothing is removed.
  do {
    comma = rest.Pos(',');
    fit = AddAlias(rs, comma == 0 ? std::string_view() : rest.Sub(1, comma - 1), group,
                   alias_count) &&
          fit;
    if (comma != 0) rest.Delete(1, comma);
  } while (rest.Pos(',') != 0);
  return AddAlias(rs, rest.View(), group, alias_count) && fit;
}

}  // namespace pixo
