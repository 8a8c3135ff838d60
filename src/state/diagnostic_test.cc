#include "state/diagnostic.h"

#include <gtest/gtest.h>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

TEST(DiagnosticTest, GoesToStandardErrorWithControlBytesEscaped) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"C:\\NEW\\CAT.MAG is a directory", "pixo: C:\\NEW\\CAT.MAG is a directory\n"},
      {"author \x1b[2Jx", "pixo: author \\x1B[2Jx\n"},
      {"line\nbreak\x7f", "pixo: line\\x0Abreak\\x7F\n"},
      // A trail byte of 0x5C or in the control range stays with its lead.
      {"\x95\x5C.MAG", "pixo: \x95\x5C.MAG\n"},
  };
  for (const Case& c : cases) {
    MemoryDos dos;
    RunState rs(&dos);
    Diagnose(rs, c.text);
    EXPECT_EQ(dos.StdErr(), c.expected) << c.text;
    EXPECT_EQ(dos.StdOut(), "");
  }
}

TEST(DiagnosticTest, NamesOnlyTheDosPathWhereNoHostIsBehindIt) {
  MemoryDos dos;
  RunState rs(&dos);
  EXPECT_EQ(DosAndHostPath(rs, "D:\\PICS\\TAMA"), "D:\\PICS\\TAMA");
}

}  // namespace
}  // namespace pixo
