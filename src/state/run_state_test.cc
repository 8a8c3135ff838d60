#include "state/run_state.h"

#include <gtest/gtest.h>

#include "state/path_bounds.h"

namespace pixo {
namespace {

// The run record's paths are exactly as wide as the bounds the run checks
// paths against: a wider field would hold a path the checks never let
// through, a narrower one would cut a path they let through into another.
TEST(RunStateTest, PathFieldsAreAsWideAsTheBoundsPathsAreCheckedAgainst) {
  EXPECT_EQ(decltype(RunState::CurrentPath)::Capacity(), kPathBound);
  EXPECT_EQ(decltype(RunState::WorkDir)::Capacity(), kPathBound);
  EXPECT_EQ(decltype(RunState::ArchivePath)::Capacity(), kPathBound);
  EXPECT_EQ(decltype(RunState::CurDir)::Capacity(), kDirPartBound);
  // A name and its extension, dot included: an 8.3 name.
  EXPECT_EQ(decltype(RunState::CurName)::Capacity() + decltype(RunState::CurExt)::Capacity(),
            kLongestName);
}

}  // namespace
}  // namespace pixo
