// Every command line of an archiver's table, through its parser (the
// build names the archiver: ARCHIVER_COMMAND_HEADER and ARCHIVER_PARSER).
#include "testing/command_case.h"

#include ARCHIVER_COMMAND_HEADER

namespace archive_common {
namespace {

TEST_P(ParseCommandTest, ReadsTheCommandLine) {
  ExpectParsed(ARCHIVER_PARSER(GetParam().args), GetParam());
}

}  // namespace
}  // namespace archive_common
