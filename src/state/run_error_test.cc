#include "state/run_error.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

// Runs f on a fresh state and gives the status the run ended with.
template <typename F>
int EndStatus(MemoryDos& dos, F f) {
  auto rs = std::make_unique<RunState>(&dos);
  try {
    f(*rs);
  } catch (const ProcessExit& exit) {
    return exit.status;
  }
  ADD_FAILURE() << "the run did not end";
  return -1;
}

// A line goes out whole with its end, however long: a line that fills the
// buffer is not cut.
TEST(RunErrorTest, PrintLineWritesTheWholeLine) {
  for (const int length : {0, 1, 254, 255, 400}) {
    MemoryDos dos;
    auto rs = std::make_unique<RunState>(&dos);
    const std::string text(static_cast<size_t>(length), 'x');
    PrintLine(*rs, text);
    EXPECT_EQ(dos.StdOut(), text + "\n") << length;
  }
}

TEST(RunErrorTest, WritesTheLineAndEndsWithTheCode) {
  struct Row {
    int code;
    const char* where;
    const char* line;
    int status;
  };
  const Row rows[] = {
      {5, "CopyOneFile/create", "Runtime error 5 at CopyOneFile/create\n", 5},
      {29, "CopyOneFile/write", "Runtime error 29 at CopyOneFile/write\n", 29},
      {3, "MakeAuthorDir/mkdir", "Runtime error 3 at MakeAuthorDir/mkdir\n", 3},
  };
  for (const Row& row : rows) {
    MemoryDos dos;
    dos.WriteStdOut("before ");
    EXPECT_EQ(EndStatus(dos, [&](RunState& rs) { RunError(rs, row.code, row.where); }), row.status);
    EXPECT_EQ(dos.StdOut(), std::string("before ") + row.line);
    // The line is out before the process ends.
    EXPECT_EQ(dos.FlushedUpTo(), dos.StdOut().size());
  }
}

TEST(RunErrorTest, EndProcessKeepsTheLowByteOfTheStatus) {
  MemoryDos dos;
  EXPECT_EQ(EndStatus(dos, [](RunState& rs) { EndProcess(rs, 101); }), 101);
  EXPECT_EQ(EndStatus(dos, [](RunState& rs) { EndProcess(rs, 256 + 7); }), 7);
  EXPECT_EQ(dos.StdOut(), "");
}

TEST(PrintTest, PrintLineEndsTheLine) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  Print(*rs, "A:\\NEW\\CAT.MAG ");
  PrintLine(*rs, Text<12>("=> D:"));
  PrintLine(*rs, "");
  EXPECT_EQ(dos.StdOut(), "A:\\NEW\\CAT.MAG => D:\n\n");
}

}  // namespace
}  // namespace pixo
