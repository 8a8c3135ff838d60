#include "lha_command.h"

#include <gtest/gtest.h>

#include "testing/command_case.h"

namespace archive_common {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandTest,
    testing::Values(
        // The tail pixo gives: e -n2 ARCHIVE WORKDIR\ (the trailing \ arrives as /).
        CommandCase{{"e", "-n2", "/a/new/CAT.LZH", "/tmp/$pixo$/"},
                    Action::kExtract,
                    "/a/new/CAT.LZH",
                    "/tmp/$pixo$/",
                    true,
                    false},
        CommandCase{{"x", "CAT.LZH"}, Action::kExtract, "CAT.LZH", "", false, false},
        CommandCase{
            {"e", "CAT.LZH", "-m", "out"}, Action::kExtract, "CAT.LZH", "out", false, false},
        CommandCase{{"l", "CAT.LZH"}, Action::kList, "CAT.LZH", "", false, false},
        CommandCase{{"v", "CAT.LZH"}, Action::kList, "CAT.LZH", "", false, false},
        CommandCase{{"t", "-n", "CAT.LZH"}, Action::kTest, "CAT.LZH", "", true, false},
        CommandCase{{"e", "-x1", "a", "b/", "c"}, Action::kExtract, "", "", false, true},
        CommandCase{{"l", "a", "b"}, Action::kList, "", "", false, true},
        CommandCase{{"e"}, Action::kExtract, "", "", false, true},
        CommandCase{{"q", "CAT.LZH"}, Action::kHelp, "", "", false, true},
        CommandCase{{}, Action::kHelp, "", "", false, true},
        CommandCase{{"e", "--help"}, Action::kHelp, "", "", false, false}));

}  // namespace
}  // namespace archive_common
