/*
 * Unit tests that drive MemoryDos through its public calls and check the DOS result codes, the
 * stored bytes and the free-space arithmetic. Each test builds its own MemoryDos, so drives,
 * handles and faults do not carry over to the next. Set-up helpers such as AddFile, AddDrive and
 * FailWriteAfter arrange the state, the DOS calls act on it, and inspectors such as Contents,
 * ListDir and Runs read the outcome. Where a test creates a file, it closes the handle before
 * looking for the name, since a new file enters its directory only then.
 */
#include "platform/memory_dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/search_names.h"

namespace pixo {
namespace {

// The order of hits is the in-memory DOS's own (the contract leaves it
// open): ascending bytes, so that unit tests see one order.
TEST(MemoryDosSearchTest, HitsComeInAscendingByteOrder) {
  MemoryDos dos;
  dos.AddFile("C:\\P\\zeta.mag", "");
  dos.AddFile("C:\\P\\Alpha.mag", "");
  dos.AddFile("C:\\P\\\x82\xa0.MAG", "");  // a double-byte name sorts after ASCII
  // Names are compared by their upper-case keys: "_" (0x5F) comes after "Z" (0x5A), whereas with
  // the case kept it would come before "zeta".
  dos.AddFile("C:\\P\\_X.MAG", "");
  EXPECT_EQ(SearchNames(dos, "C:\\P\\*.MAG", kMaskFiles),
            (std::vector<std::string>{"ALPHA.MAG", "ZETA.MAG", "_X.MAG", "\x82\xa0.MAG"}));
}

TEST(MemoryDosSearchTest, FindFirstRestartsTheOneSearch) {
  MemoryDos dos;
  dos.AddFile("C:\\A.MAG", "");
  dos.AddFile("C:\\B.MAG", "");
  dos.AddFile("C:\\X.PI", "");
  DosSearchHit hit;
  ASSERT_EQ(dos.FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  // The first search still has B.MAG unread here. FindFirst clears the hit list and its position,
  // so FindNext below finds the end after X.PI and does not return to B.MAG.
  ASSERT_EQ(dos.FindFirst("C:\\*.PI", kMaskFiles, &hit), kDosOk);
  EXPECT_EQ(hit.name, "X.PI");
  EXPECT_EQ(dos.FindNext(&hit), kDosNoMoreFiles);
}

TEST(MemoryDosPathTest, PathsResolveAgainstDrivesAndTheirCurrentDirectories) {
  MemoryDos dos;
  dos.AddFile("C:\\PIXO\\SUB\\IN.MAG", "in");
  dos.AddFile("D:\\PICS\\CAT.MAG", "cat");
  dos.AddFile("D:\\TOP.MAG", "top");
  dos.SetCurrentDir("D:\\PICS");
  dos.SetCurrentDir("C:\\PIXO");
  struct Row {
    const char* path;
    const char* contents;
  };
  // Paths without a drive start in C:\PIXO and "D:" ones in D:\PICS, as each drive keeps its own
  // current directory. "d:..\top.mag" climbs from D:\PICS to the root and finds TOP.MAG there;
  // surplus ".." steps at a root stay at the root.
  const Row rows[] = {
      {"SUB\\IN.MAG", "in"},          {"sub/in.mag", "in"},
      {".\\SUB\\.\\IN.MAG", "in"},    {"\\PIXO\\SUB\\IN.MAG", "in"},
      {"D:CAT.MAG", "cat"},           {"d:..\\top.mag", "top"},
      {"D:\\..\\..\\TOP.MAG", "top"}, {"SUB\\..\\..\\PIXO\\SUB\\IN.MAG", "in"},
      {"SUB\\IN.MAGIC", "in"},  // a long name is cut to 8.3 as DOS cuts it
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos.Contents(row.path), row.contents) << row.path;
  }
}

TEST(MemoryDosPathTest, ASeparatorAsSecondByteBelongsToTheCharacter) {
  MemoryDos dos;
  // 0x95 0x5C is one character; the 0x5C in it is no separator.
  ASSERT_EQ(dos.MakeDir("C:\\\x95\x5C"), kDosOk);
  EXPECT_TRUE(dos.IsDir("C:\\\x95\x5C"));
  EXPECT_EQ(dos.ListDir("C:\\"), std::vector<std::string>{"\x95\x5C"});
  DosHandle handle;
  ASSERT_EQ(dos.Create("C:\\\x95\x5C\\\x83\x5C.MAG", &handle), kDosOk);
  // The file has no entry in its directory until Close puts it there, so the listing below depends
  // on this call.
  dos.Close(handle);
  EXPECT_EQ(dos.ListDir("C:\\\x95\x5C"), std::vector<std::string>{"\x83\x5C.MAG"});
}

TEST(MemoryDosNameTest, InvalidNamesAreRefusedWithThreeAndLongOnesCut) {
  MemoryDos dos;
  DosHandle handle;
  // A refused Create leaves the handle at -1, so there is nothing to close in this loop.
  for (const char* bad : {"C:\\A B", "C:\\A+B.MAG", "C:\\A.B.C", "C:\\.MAG", "C:\\A[1]"}) {
    EXPECT_EQ(dos.Create(bad, &handle), kDosPathNotFound) << bad;
    EXPECT_EQ(dos.MakeDir(bad), kDosPathNotFound) << bad;
  }
  ASSERT_EQ(dos.Create("C:\\LONGFILENAME.JPEG", &handle), kDosOk);
  dos.Close(handle);
  ASSERT_EQ(dos.MakeDir("C:\\DIRECTORYNAME"), kDosOk);
  EXPECT_EQ(dos.ListDir("C:\\"), (std::vector<std::string>{"DIRECTOR", "LONGFILE.JPE"}));
}

// The setter changes the attribute bits but not the kind of entry.
TEST(MemoryDosAttrTest, TheSetterKeepsAFileAFileAndADirectoryADirectory) {
  MemoryDos dos;
  dos.AddFile("C:\\F.MAG", "");
  dos.AddDir("C:\\D");
  // For a file the directory bit is refused before anything is stored, so the archive attribute
  // survives. For a directory the setter adds that bit itself, so kAttrHidden alone does not turn
  // it into a file.
  EXPECT_EQ(dos.SetAttr("C:\\F.MAG", kAttrDirectory), kDosAccessDenied);
  EXPECT_EQ(dos.AttrOf("C:\\F.MAG"), kAttrArchive);
  EXPECT_EQ(dos.SetAttr("C:\\D", kAttrHidden), kDosOk);
  EXPECT_EQ(dos.AttrOf("C:\\D"), kAttrDirectory | kAttrHidden);
}

TEST(MemoryDosFreeSpaceTest, FreeBytesAreExactAndMoveWithTheFiles) {
  MemoryDos dos;
  dos.AddDrive('D', 65536);
  // Drive numbers count from 1 for A:, so 4 is D:. A cluster is one byte here, which makes
  // free_clusters the exact byte count.
  DosDiskFree free = dos.DiskFree(4);
  EXPECT_EQ(free.sectors_per_cluster, 1);
  EXPECT_EQ(free.bytes_per_sector, 1);
  EXPECT_EQ(free.free_clusters, 65536u);

  DosHandle out;
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);
  uint16_t done = 0;
  std::string block(1000, 'x');
  ASSERT_EQ(dos.Write(out, block.data(), 1000, &done), kDosOk);
  dos.Close(out);
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 64536u);
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);  // truncating gives the bytes back
  dos.Close(out);
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 65536u);

  // A new file discarded gives its bytes back; one refused at Close
  // because its name was taken meanwhile, too.
  ASSERT_EQ(dos.Create("D:\\GONE.BIN", &out), kDosOk);
  ASSERT_EQ(dos.Write(out, block.data(), 1000, &done), kDosOk);
  EXPECT_EQ(dos.Discard(out), kDosOk);
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 65536u);
  ASSERT_EQ(dos.Create("D:\\RACE.BIN", &out), kDosOk);
  ASSERT_EQ(dos.Write(out, block.data(), 1000, &done), kDosOk);
  // The name is taken while the handle is still pending. Close then leaves the other file in
  // place, returns the 1000 written bytes and still gives up the handle, hence the open count of 0
  // below.
  dos.AddFile("D:\\RACE.BIN", "theirs");
  EXPECT_EQ(dos.Close(out), kDosFileExists);
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 65536u);
  EXPECT_EQ(dos.OpenHandleCount(), 0);

  dos.AddFile("D:\\SET.UP", block);  // set-up files do not count
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 65536u);
  // Deleting credits the file's size even though the set-up never charged it: 65536 + 1000 =
  // 66536.
  ASSERT_EQ(dos.DeleteFile("D:\\SET.UP"), kDosOk);
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 66536u);

  dos.SetFreeBytes('D', int64_t{5} << 32);
  // 5 << 32 is above the largest signed 32-bit value, so the count is clamped to 2147483647.
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 2147483647u);
  EXPECT_EQ(dos.DiskFree(0).free_clusters, 1073741824u);  // C:, the current drive
  // Drive 5 would be E:, which was not added, and 27 is past Z:. Both leave the answer at its
  // 0xFFFF default.
  EXPECT_EQ(dos.DiskFree(5).sectors_per_cluster, 0xFFFF);
  EXPECT_EQ(dos.DiskFree(27).sectors_per_cluster, 0xFFFF);
}

TEST(MemoryDosFreeSpaceTest, AWriteToAFullDriveStoresWhatFits) {
  MemoryDos dos;
  dos.AddDrive('D', 10);
  DosHandle out;
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);
  uint16_t done = 0;
  // Only 10 of the 16 bytes fit, yet the result is kDosOk: a full disk shows only in done being
  // less than the count.
  EXPECT_EQ(dos.Write(out, "0123456789abcdef", 16, &done), kDosOk);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(dos.Write(out, "z", 1, &done), kDosOk);
  EXPECT_EQ(done, 0);
  dos.Close(out);
  EXPECT_EQ(dos.Contents("D:\\A.BIN"), "0123456789");
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 0u);
  // A write that stored nothing changed nothing: the date-time a closed
  // handle gave the file stays.
  dos.AddFile("D:\\B.BIN", "x");
  DosHandle timed;
  // Emptying B.BIN credits its one byte, which is the only room on the full drive; the "y" below
  // uses it up. The file exists already, so both handles share it and neither is pending.
  ASSERT_EQ(dos.Create("D:\\B.BIN", &out), kDosOk);
  ASSERT_EQ(dos.Create("D:\\B.BIN", &timed), kDosOk);
  EXPECT_EQ(dos.Write(out, "y", 1, &done), kDosOk);
  ASSERT_EQ(dos.SetFileTime(timed, kMemoryDosDefaultTime + 1), kDosOk);
  ASSERT_EQ(dos.Close(timed), kDosOk);
  // No open handle has a time set any more, so stamping the file here would put it back to the
  // default time.
  EXPECT_EQ(dos.Write(out, "z", 1, &done), kDosOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos.Close(out), kDosOk);
  EXPECT_EQ(dos.DateTimeOf("D:\\B.BIN"), kMemoryDosDefaultTime + 1);
}

TEST(MemoryDosFaultTest, WriteAndReadFaultsStrikeWhereTheyWereSet) {
  MemoryDos dos;
  dos.AddDrive('D');
  dos.FailWriteAfter('D', 4, 29);
  DosHandle out;
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);
  uint16_t done = 0;
  EXPECT_EQ(dos.Write(out, "abc", 3, &done), kDosOk);
  // The first write leaves 1 of the 4 budgeted bytes. This one stores just "d" and reports the
  // fault with done at 1, so an error does not mean that nothing was written.
  EXPECT_EQ(dos.Write(out, "def", 3, &done), 29);
  EXPECT_EQ(done, 1);
  dos.Close(out);
  EXPECT_EQ(dos.Contents("D:\\A.BIN"), "abcd");

  dos.AddFile("C:\\SRC.BIN", std::string(100, 's'));
  dos.FailReadAfter("c:\\src.bin", 64, 30);
  DosHandle in;
  ASSERT_EQ(dos.OpenRead("C:\\SRC.BIN", &in), kDosOk);
  char buffer[64];
  EXPECT_EQ(dos.Read(in, buffer, 64, &done), kDosOk);
  EXPECT_EQ(done, 64);
  // The fault is checked against the position at the start of a read: 0 passed, 64 does not. The
  // failed read leaves the position alone, so the next one gets the remaining 100 - 64 = 36 bytes.
  EXPECT_EQ(dos.Read(in, buffer, 64, &done), 30);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos.Read(in, buffer, 64, &done), kDosOk);  // one read fails
  EXPECT_EQ(done, 36);
  dos.Close(in);
}

TEST(MemoryDosProcessTest, EnvironmentAndArguments) {
  MemoryDos dos;
  dos.SetEnv("Path", "C:\\BIN;");
  EXPECT_EQ(dos.GetEnv("PATH"), "C:\\BIN;");
  EXPECT_EQ(dos.GetEnv("path"), "C:\\BIN;");
  EXPECT_TRUE(dos.GetEnv("TMP").Empty());
  dos.UnsetEnv("PATH");
  EXPECT_TRUE(dos.GetEnv("PATH").Empty());

  // Argument 0 is the program's path and is not part of ArgCount; an index past the last argument
  // gives an empty text.
  EXPECT_EQ(dos.Arg(0), "C:\\PIXO\\PIXO.EXE");
  EXPECT_EQ(dos.ArgCount(), 0);
  dos.SetArgs({"-f", "*.MAG"});
  EXPECT_EQ(dos.ArgCount(), 2);
  EXPECT_EQ(dos.Arg(2), "*.MAG");
  EXPECT_TRUE(dos.Arg(3).Empty());
}

TEST(MemoryDosProcessTest, ProgramsRunWithTheirResultsAndAreRecorded) {
  MemoryDos dos;
  dos.AddProgram("C:\\BIN\\LHA.EXE",
                 [](MemoryDos& d, std::string_view tail) { d.AddFile("C:\\WORK\\OUT.MAG", tail); });
  dos.AddFile("C:\\BIN\\DATA.TXT", "");
  dos.AddProgram("C:\\BIN\\BIG.EXE");
  dos.SetRunResult("C:\\BIN\\BIG.EXE", kDosNotEnoughMemory);
  struct Row {
    const char* program;
    int result;
  };
  // In turn: a program that runs, a missing file (2), a missing directory (3), a file that is no
  // program (11) and the code set by SetRunResult (8). Refused runs are recorded as well, hence
  // five entries in Runs.
  const Row rows[] = {
      {"C:\\BIN\\LHA.EXE", 0},   {"C:\\BIN\\NONE.EXE", 2}, {"C:\\NONE\\LHA.EXE", 3},
      {"C:\\BIN\\DATA.TXT", 11}, {"C:\\BIN\\BIG.EXE", 8},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos.RunProgram(row.program, " x a.lzh"), row.result) << row.program;
  }
  ASSERT_EQ(dos.Runs().size(), 5u);
  EXPECT_EQ(dos.Runs()[0].program, "C:\\BIN\\LHA.EXE");
  EXPECT_EQ(dos.Runs()[0].tail, " x a.lzh");
  EXPECT_EQ(dos.Runs()[3].result, 11);
  EXPECT_EQ(dos.Contents("C:\\WORK\\OUT.MAG"), " x a.lzh");  // only the one that ran
}

TEST(MemoryDosFileTest, IdentifyTellsTheSameFileThroughAnyPath) {
  MemoryDos dos;
  dos.AddFile("C:\\NEW\\CAT.MAG", "cat");
  dos.AddFile("C:\\NEW\\DOG.MAG", "cat");
  dos.AddLink("Z:\\", "C:\\NEW");
  dos.AddLink("C:\\PICS\\CAT.MAG", "C:\\NEW\\CAT.MAG");
  auto identify = [&dos](const char* path) {
    DosHandle h;
    DosFileIdentity id;
    EXPECT_EQ(dos.OpenRead(path, &h), kDosOk) << path;
    EXPECT_EQ(dos.Identify(h, &id), kDosOk);
    dos.Close(h);
    return id;
  };
  DosFileIdentity cat = identify("C:\\NEW\\CAT.MAG");
  EXPECT_EQ(cat.size, 3);
  for (const char* same : {"Z:\\CAT.MAG", "C:\\PICS\\CAT.MAG"}) {
    DosFileIdentity other = identify(same);
    EXPECT_EQ(other.volume, cat.volume);
    EXPECT_EQ(other.file, cat.file) << same;
  }
  // DOG.MAG has the same bytes and size as CAT.MAG, so only the file number can tell them apart.
  EXPECT_NE(identify("Z:\\DOG.MAG").file, cat.file);
}

// The program of the name without extension stands in when asked for, as
// a host program does on the host.
TEST(MemoryDosProcessTest, AProgramWithoutExtensionStandsInWhenAskedFor) {
  MemoryDos dos;
  dos.AddProgram("C:\\BIN\\SHOWIT");
  dos.AddFile("C:\\BIN\\NOTES", "");
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\SHOWIT.EXE", " x", HostNamesake::kYes), 0);
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\SHOWIT.BAT", " x", HostNamesake::kYes), 0);
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\SHOWIT.EXE", " x"), 2);
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\SHOWIT.DOC", " x", HostNamesake::kYes), 2);
  // NOTES exists but was not added as a program, so it does not stand in.
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\NOTES.EXE", " x", HostNamesake::kYes), 2);
}

TEST(MemoryDosConsoleTest, KeysThenCtrlCForEver) {
  MemoryDos dos;
  dos.QueueKeys("n\r");
  EXPECT_EQ(dos.KeysLeft(), 2u);
  EXPECT_EQ(dos.ReadKey(), 'n');
  EXPECT_EQ(dos.ReadKey(), 13);
  // Once the queue is empty, each read gives 3, the Ctrl-C code, so a loop waiting for a key
  // cannot hang.
  EXPECT_EQ(dos.ReadKey(), 3);
  EXPECT_EQ(dos.ReadKey(), 3);
}

TEST(MemoryDosConsoleTest, ConsoleBytesStayApartFromStandardOutput) {
  MemoryDos dos;
  dos.WriteStdOut("a");
  dos.ConsoleOut(0x1B);
  dos.WriteStdOut("b\n");
  dos.FlushStdOut();
  dos.WriteStdOut("c");
  EXPECT_EQ(dos.StdOut(), "ab\nc");
  EXPECT_EQ(dos.ConsoleBytes(), "\x1b");
  // The literal is split because "\x1bb" would be read as one longer hex escape.
  EXPECT_EQ(dos.Screen(),
            "a\x1b"
            "b\nc");
  EXPECT_EQ(dos.FlushCount(), 1);
  // The mark counts standard output only: "ab\n" is 3 bytes, without the 0x1B that went to the
  // console between them.
  EXPECT_EQ(dos.FlushedUpTo(), 3u);
}

TEST(MemoryDosProcessTest, ExitRecordsAndThrows) {
  MemoryDos dos;
  EXPECT_FALSE(dos.Exited());
  try {
    dos.Exit(101);
    // Reached only if Exit returns instead of throwing.
    FAIL();
  } catch (const ProcessExit& e) {
    EXPECT_EQ(e.status, 101);
  }
  EXPECT_TRUE(dos.Exited());
  EXPECT_EQ(dos.ExitStatus(), 101);
}

}  // namespace
}  // namespace pixo
