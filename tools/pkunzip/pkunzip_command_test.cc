#include "pkunzip_command.h"

#include <gtest/gtest.h>

#include "testing/command_case.h"

namespace archive_common {
namespace {

INSTANTIATE_TEST_SUITE_P(
    Lines, ParseCommandTest,
    testing::Values(
        // The tail pixo gives: e WORKDIR\ ARCHIVE>null, the path converted by
        // the host and the redirection an argument of its own.
        CommandCase{{"e", "/tmp/$pixo$/", "/a/new/CAT.ZIP", ">null"},
                    Action::kExtract,
                    "/a/new/CAT.ZIP",
                    "/tmp/$pixo$/",
                    true,
                    false},
        // Words after the redirection are dropped.
        CommandCase{{"e", "/w/", "CAT.ZIP", ">null", "more"},
                    Action::kExtract,
                    "CAT.ZIP",
                    "/w/",
                    true,
                    false},
        // A '>' inside a word is part of the name.
        CommandCase{{"e", "/w/", "/a/best>of.zip", ">null"},
                    Action::kExtract,
                    "/a/best>of.zip",
                    "/w/",
                    true,
                    false},
        CommandCase{{"best>of.zip"}, Action::kExtract, "best>of.zip", "", false, false},
        CommandCase{{"-o", "CAT.ZIP", "/w/"}, Action::kExtract, "CAT.ZIP", "/w/", false, false},
        CommandCase{{"CAT.ZIP", "out"}, Action::kExtract, "CAT.ZIP", "out", false, false},
        CommandCase{{"CAT.ZIP"}, Action::kExtract, "CAT.ZIP", "", false, false},
        // A single word is the archive even when it is called "e".
        CommandCase{{"e"}, Action::kExtract, "e", "", false, false},
        CommandCase{{"-v", "CAT.ZIP"}, Action::kList, "CAT.ZIP", "", false, false},
        CommandCase{{"t", "CAT.ZIP"}, Action::kTest, "CAT.ZIP", "", false, false},
        CommandCase{{"-t", "CAT.ZIP", "out/"}, Action::kTest, "", "", false, true},
        CommandCase{{"a", "b", "c"}, Action::kExtract, "", "", false, true},
        CommandCase{{}, Action::kExtract, "", "", false, true},
        CommandCase{{"-x"}, Action::kExtract, "", "", false, true}));

TEST(ParseCommandTest, HelpWins) {
  EXPECT_EQ(pkunzip::ParseCommand({"a.zip", "--help"}).action, Action::kHelp);
}

}  // namespace
}  // namespace archive_common
