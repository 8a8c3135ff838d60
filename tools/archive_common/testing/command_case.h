/// A command line and what an archiver's parser must read from it, and the
/// check of a parse against it, for the command-line tests of both
/// archivers. Each archiver's test binary instantiates ParseCommandTest
/// with its lines; testing/parse_command_test.cc holds the test itself and
/// the parser under test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command.h"

namespace archive_common {

struct CommandCase {
  std::vector<std::string> args;
  Action action;
  const char* archive;
  const char* destination;
  bool quiet;
  bool error;
};

/// The parse `got` is wrong exactly when the case says so, and otherwise
/// holds what the case expects. The action is checked on wrong command
/// lines too: a program that looks at the action before the error would
/// otherwise do what a wrong line seems to ask.
inline void ExpectParsed(const Command& got, const CommandCase& c) {
  EXPECT_EQ(!got.error.empty(), c.error) << got.error;
  EXPECT_EQ(got.action, c.action) << got.error;
  if (c.error) return;
  EXPECT_EQ(got.archive, c.archive);
  EXPECT_EQ(got.destination, c.destination);
  EXPECT_EQ(got.quiet, c.quiet);
}

class ParseCommandTest : public testing::TestWithParam<CommandCase> {};

}  // namespace archive_common
