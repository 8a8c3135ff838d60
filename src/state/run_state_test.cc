#include "state/run_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

TEST(RunStateTest, FieldsKeepTheFirstBytesOfLongerValues) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  rs->CurName = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(rs->CurName, "ABCDEFGH");
  rs->CurrentPath = std::string(80, 'x');
  EXPECT_EQ(rs->CurrentPath.Length(), 79);
}

}  // namespace
}  // namespace pixo
