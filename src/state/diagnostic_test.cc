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

namespace pixo {
namespace {

TEST(DiagnosticTest, SaysWhyAnOperationFailedInWords) {
  MemoryDos dos;
  dos.AddDir("C:\\NEW\\X.MAG");
  dos.AddFile("C:\\NEW\\RO.MAG", "x", kAttrArchive | kAttrReadOnly);
  RunState rs(&dos);
  struct Case {
    int code;
    std::string path;
    std::string why;
  };
  const Case cases[] = {
      {kDosAccessDenied, "C:\\NEW\\X.MAG", "it is a directory"},
      {kDosAccessDenied, "C:\\NEW\\RO.MAG", "it is read-only"},
      {kDosFileNotFound, "C:\\NEW\\NONE.MAG", "it does not exist"},
      {kDosPathNotFound, "Q:\\NEW\\A.MAG", "drive Q: is not mapped by PIXO_DRIVES"},
      {kDosWriteFault, "C:\\NEW\\A.MAG", "write fault (the disk may be full or failing)"},
  };
  for (const Case& c : cases) EXPECT_EQ(WhyFailed(rs, c.code, c.path), c.why) << c.path;
  EXPECT_EQ(dos.StdErr(), "") << "looking changes nothing";
}

TEST(DiagnosticTest, GroupsThousands) {
  EXPECT_EQ(Grouped(0), "0");
  EXPECT_EQ(Grouped(999), "999");
  EXPECT_EQ(Grouped(40960), "40,960");
  EXPECT_EQ(Grouped(1234567), "1,234,567");
  EXPECT_EQ(Grouped(-1000), "-1,000");
}

}  // namespace
}  // namespace pixo
