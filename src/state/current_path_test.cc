#include "state/current_path.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

// Each split is the split of the path as it stands, however often a path
// comes back and whatever was split in between.
TEST(SplitCurrentPathTest, SplitsThePathAsItStands) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  const struct {
    const char* path;
    const char* dir;
    const char* name;
    const char* ext;
  } cases[] = {
      {"A:\\NEW\\CAT.MAG", "A:\\NEW\\", "CAT", ".MAG"},
      {"A:\\NEW\\CAT.MAG", "A:\\NEW\\", "CAT", ".MAG"},
      {"A:\\NEW\\DOG.PI", "A:\\NEW\\", "DOG", ".PI"},
      {"A:\\NEW\\CAT.MAG", "A:\\NEW\\", "CAT", ".MAG"},
      {"B:CAT", "B:", "CAT", ""},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    rs->CurrentPath = c.path;
    SplitCurrentPath(*rs);
    EXPECT_EQ(rs->CurDir.View(), c.dir) << c.path;
    EXPECT_EQ(rs->CurName.View(), c.name) << c.path;
    EXPECT_EQ(rs->CurExt.View(), c.ext) << c.path;
  }
}

}  // namespace
}  // namespace pixo
