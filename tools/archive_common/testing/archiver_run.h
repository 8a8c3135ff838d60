/// Running an archiver, or the tool it is checked against, from a test: as
/// pixo runs it, in the environment the test was given (its locale decides
/// how names are written), with the variables of options set over it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/run.h"

namespace archive_common {

inline test_support::RunResult RunArchiver(const std::string& program,
                                           std::vector<std::string> args,
                                           test_support::RunOptions options = {}) {
  options.inherit_env = true;
  return test_support::RunProgram(program, std::move(args), std::move(options));
}

}  // namespace archive_common
