/*
 * Checks the in-memory DOS through its public calls: directory search, path and name rules,
 * attributes, file handles, free space, faults, directories, programs and the console. Each test
 * builds its own MemoryDos, so no state passes between tests. Set-up helpers such as AddFile and
 * AddDir shape the tree, the DOS calls then act on it, and return codes, out-parameters and
 * inspectors such as Contents and ListDir are compared. Many tests are sequences in which later
 * expectations depend on the handles, free bytes or current directories left by earlier lines, so
 * their steps cannot be reordered freely.
 */
#include "platform/memory_dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/search_names.h"

namespace pixo {
namespace {

TEST(MemoryDosSearchTest, MasksAdmitOnlyTheEntriesTheyAskFor) {
  MemoryDos dos;
  dos.AddFile("C:\\D\\PLAIN.MAG", "");
  // The words are the archive bit 0x20 plus one more: 0x01 read-only, 0x02 hidden, 0x04 system.
  dos.AddFile("C:\\D\\RDONLY.MAG", "", 0x21);
  dos.AddFile("C:\\D\\HIDDEN.MAG", "", 0x22);
  dos.AddFile("C:\\D\\SYSTEM.MAG", "", 0x24);
  dos.AddDir("C:\\D\\SUB.MAG");
  struct Row {
    uint8_t mask;
    std::vector<std::string> names;
  };
  // Hidden, system and directory entries need their bit in the mask, while plain files come with
  // every mask here. The names stand in the order of the search, which is ascending, not the order
  // they were added.
  const Row rows[] = {
      {0x01, {"PLAIN.MAG", "RDONLY.MAG"}},
      {0x10, {"PLAIN.MAG", "RDONLY.MAG", "SUB.MAG"}},
      {0x3F, {"HIDDEN.MAG", "PLAIN.MAG", "RDONLY.MAG", "SUB.MAG", "SYSTEM.MAG"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SearchNames(dos, "C:\\D\\*.*", row.mask), row.names) << int(row.mask);
  }
}

TEST(MemoryDosSearchTest, HitsComeUpperCaseInAscendingByteOrderWithSizeAndTime) {
  MemoryDos dos;
  dos.AddFile("C:\\P\\zeta.mag", "12345", kAttrArchive, 0x12345678);
  dos.AddFile("C:\\P\\Alpha.mag", "");
  dos.AddFile("C:\\P\\\x82\xa0.MAG", "");  // a double-byte name sorts after ASCII
  dos.AddFile("C:\\P\\_X.MAG", "");
  // Order is by byte value of the upper-case key: 'Z' is 0x5A, '_' is 0x5F and the double-byte
  // name starts with 0x82. Sorting the names as given would put "_X" before "zeta".
  EXPECT_EQ(SearchNames(dos, "C:\\P\\*.MAG", kMaskFiles),
            (std::vector<std::string>{"ALPHA.MAG", "ZETA.MAG", "_X.MAG", "\x82\xa0.MAG"}));

  DosSearchHit hit;
  ASSERT_EQ(dos.FindFirst("C:\\P\\Z*.*", kMaskFiles, &hit), kDosOk);
  EXPECT_EQ(hit.name, "ZETA.MAG");
  EXPECT_EQ(hit.size, 5);
  EXPECT_EQ(hit.date_time, 0x12345678u);
  EXPECT_EQ(hit.attr, kAttrArchive);
  EXPECT_EQ(dos.FindNext(&hit), kDosNoMoreFiles);
  // Asked twice on purpose: the end of the search is a lasting state, not a code given once.
  EXPECT_EQ(dos.FindNext(&hit), kDosNoMoreFiles);
}

TEST(MemoryDosSearchTest, WildcardsMatchNameAndExtensionApart) {
  MemoryDos dos;
  for (const char* name : {"CAT.MAG", "CAT", "CATS.PI", "DOG.MAG", "C.M"}) {
    dos.AddFile(std::string("C:\\W\\") + name, "");
  }
  struct Row {
    const char* pattern;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {"*.*", {"C.M", "CAT", "CAT.MAG", "CATS.PI", "DOG.MAG"}},
      {"*.MAG", {"CAT.MAG", "DOG.MAG"}},
      {"*", {"CAT"}},
      {"C??.*", {"C.M", "CAT", "CAT.MAG"}},
      {"cat.mag", {"CAT.MAG"}},
      {"CAT*.*", {"CAT", "CAT.MAG", "CATS.PI"}},
      {"*.M*", {"C.M", "CAT.MAG", "DOG.MAG"}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(SearchNames(dos, std::string("C:\\W\\") + row.pattern, kMaskFiles), row.names)
        << row.pattern;
  }
}

TEST(MemoryDosSearchTest, FindFirstRestartsTheOneSearch) {
  MemoryDos dos;
  dos.AddFile("C:\\A.MAG", "");
  dos.AddFile("C:\\B.MAG", "");
  dos.AddFile("C:\\X.PI", "");
  DosSearchHit hit;
  ASSERT_EQ(dos.FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  // The second FindFirst drops the hits of the first, so B.MAG, still waiting there, must not turn
  // up after X.PI.
  ASSERT_EQ(dos.FindFirst("C:\\*.PI", kMaskFiles, &hit), kDosOk);
  EXPECT_EQ(hit.name, "X.PI");
  EXPECT_EQ(dos.FindNext(&hit), kDosNoMoreFiles);
}

TEST(MemoryDosSearchTest, DeletingDuringASearchKeepsItGoing) {
  MemoryDos dos;
  dos.AddFile("C:\\T\\A", "1");
  dos.AddFile("C:\\T\\B", "2");
  DosSearchHit hit;
  ASSERT_EQ(dos.FindFirst("C:\\T\\*.*", kMaskFiles, &hit), kDosOk);
  // FindFirst has already copied both hits into its list, so removing A from the tree neither
  // upsets the position nor hides B.
  ASSERT_EQ(dos.DeleteFile("C:\\T\\A"), kDosOk);
  ASSERT_EQ(dos.FindNext(&hit), kDosOk);
  EXPECT_EQ(hit.name, "B");
}

TEST(MemoryDosPathTest, PathsResolveAgainstDrivesAndTheirCurrentDirectories) {
  MemoryDos dos;
  dos.AddFile("C:\\PIXO\\SUB\\IN.MAG", "in");
  dos.AddFile("D:\\PICS\\CAT.MAG", "cat");
  dos.AddFile("D:\\TOP.MAG", "top");
  // Each drive keeps its own current directory. "D:CAT.MAG" starts from D:\PICS, while the paths
  // without a letter start from C:\PIXO.
  dos.SetCurrentDir("D:\\PICS");
  dos.SetCurrentDir("C:\\PIXO");
  struct Row {
    const char* path;
    const char* contents;
  };
  // A ".." at the root stays at the root, so "D:\..\..\TOP.MAG" still finds the file. Forward
  // slashes and lower case are accepted too.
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

TEST(MemoryDosPathTest, MissingDriveOrDirectoryGivesThreeMissingFileTwo) {
  MemoryDos dos;
  dos.AddFile("C:\\DIR\\A.MAG", "");
  struct Row {
    const char* path;
    int code;
  };
  // Only a missing last component gives 2. A path that goes on below a file, as in A.MAG\X, fails
  // on the way and gives 3, as do a drive that is not there and a drive that is no letter.
  const Row rows[] = {
      {"C:\\DIR\\B.MAG", kDosFileNotFound}, {"C:\\NONE\\A.MAG", kDosPathNotFound},
      {"Q:\\A.MAG", kDosPathNotFound},      {"C:\\DIR\\A.MAG\\X", kDosPathNotFound},
      {"1:\\A.MAG", kDosPathNotFound},
  };
  for (const Row& row : rows) {
    // Starts as a value GetAttr would not leave behind, to show that the word is cleared on
    // failure too.
    uint16_t attr = 0xFFFF;
    EXPECT_EQ(dos.GetAttr(row.path, &attr), row.code) << row.path;
    EXPECT_EQ(attr, 0) << row.path;
    DosHandle handle;
    EXPECT_EQ(dos.OpenRead(row.path, &handle), row.code) << row.path;
    EXPECT_EQ(dos.DeleteFile(row.path), row.code) << row.path;
  }
}

TEST(MemoryDosPathTest, ASeparatorAsSecondByteBelongsToTheCharacter) {
  MemoryDos dos;
  // 0x95 0x5C is one character; the 0x5C in it is no separator.
  ASSERT_EQ(dos.MakeDir("C:\\\x95\x5C"), kDosOk);
  EXPECT_TRUE(dos.IsDir("C:\\\x95\x5C"));
  EXPECT_EQ(dos.ListDir("C:\\"), std::vector<std::string>{"\x95\x5C"});
  DosHandle handle;
  // Both the directory and the file name hold a 0x5C as second byte, so splitting the path byte by
  // byte would look for directories that do not exist.
  ASSERT_EQ(dos.Create("C:\\\x95\x5C\\\x83\x5C.MAG", &handle), kDosOk);
  dos.Close(handle);
  EXPECT_EQ(dos.ListDir("C:\\\x95\x5C"), std::vector<std::string>{"\x83\x5C.MAG"});
}

TEST(MemoryDosNameTest, CreatedNamesKeepTheirCaseAndLookupIgnoresIt) {
  MemoryDos dos;
  ASSERT_EQ(dos.MakeDir("C:\\Tama"), kDosOk);
  // The other case leads to the same upper-case key, so the directory counts as already there.
  EXPECT_EQ(dos.MakeDir("C:\\TAMA"), kDosAccessDenied);
  DosHandle handle;
  ASSERT_EQ(dos.Create("c:\\tama\\Cat.Mag", &handle), kDosOk);
  dos.Close(handle);
  EXPECT_TRUE(dos.Exists("C:\\TAMA\\CAT.MAG"));
  // The listing shows the upper-case form, although the file was created as Cat.Mag.
  EXPECT_EQ(dos.ListDir("C:\\tama"), std::vector<std::string>{"CAT.MAG"});
}

TEST(MemoryDosNameTest, InvalidNamesAreRefusedWithThreeAndLongOnesCut) {
  MemoryDos dos;
  DosHandle handle;
  // A blank, a plus sign, a second dot, an empty name before the dot and brackets each make the
  // name invalid.
  for (const char* bad : {"C:\\A B", "C:\\A+B.MAG", "C:\\A.B.C", "C:\\.MAG", "C:\\A[1]"}) {
    EXPECT_EQ(dos.Create(bad, &handle), kDosPathNotFound) << bad;
    EXPECT_EQ(dos.MakeDir(bad), kDosPathNotFound) << bad;
  }
  ASSERT_EQ(dos.Create("C:\\LONGFILENAME.JPEG", &handle), kDosOk);
  dos.Close(handle);
  ASSERT_EQ(dos.MakeDir("C:\\DIRECTORYNAME"), kDosOk);
  // The name is cut to eight characters and the extension to three: LONGFILENAME.JPEG becomes
  // LONGFILE.JPE.
  EXPECT_EQ(dos.ListDir("C:\\"), (std::vector<std::string>{"DIRECTOR", "LONGFILE.JPE"}));
}

TEST(MemoryDosAttrTest, AttributeWordsOfFilesDirectoriesAndTheSetter) {
  MemoryDos dos;
  dos.AddFile("C:\\F.MAG", "");
  dos.AddDir("C:\\D");
  uint16_t attr = 0;
  EXPECT_EQ(dos.GetAttr("C:\\F.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, 0x20);
  EXPECT_EQ(dos.GetAttr("C:\\D", &attr), kDosOk);
  EXPECT_EQ(attr, 0x10);
  EXPECT_EQ(dos.SetAttr("C:\\F.MAG", 0x21), kDosOk);
  EXPECT_EQ(dos.AttrOf("C:\\F.MAG"), 0x21);
  EXPECT_EQ(dos.SetAttr("C:\\F.MAG", 0x10), kDosAccessDenied);  // a file stays a file
  EXPECT_EQ(dos.SetAttr("C:\\NONE.MAG", 0x20), kDosFileNotFound);
  // The directory bit need not be passed and cannot be lost: 0x02 is stored as 0x02 | 0x10 = 0x12.
  EXPECT_EQ(dos.SetAttr("C:\\D", 0x02), kDosOk);
  EXPECT_EQ(dos.AttrOf("C:\\D"), 0x12);
}

TEST(MemoryDosRefusalTest, DosRefusesWithAccessDenied) {
  MemoryDos dos;
  dos.AddFile("C:\\RO.MAG", "keep", 0x21);
  dos.AddFile("C:\\FULL\\A.MAG", "");
  dos.AddDir("C:\\EMPTY");
  // BELOW is empty, so the only thing that keeps RemoveDir from taking it is that it is the
  // current directory.
  dos.AddDir("C:\\HERE\\BELOW");
  dos.SetCurrentDir("C:\\HERE\\BELOW");
  DosHandle handle;
  EXPECT_EQ(dos.DeleteFile("C:\\RO.MAG"), kDosAccessDenied);
  EXPECT_EQ(dos.Create("C:\\RO.MAG", &handle), kDosAccessDenied);
  EXPECT_EQ(dos.Create("C:\\EMPTY", &handle), kDosAccessDenied);
  EXPECT_EQ(dos.MakeDir("C:\\RO.MAG"), kDosAccessDenied);
  EXPECT_EQ(dos.MakeDir("C:\\EMPTY"), kDosAccessDenied);
  EXPECT_EQ(dos.RemoveDir("C:\\FULL"), kDosAccessDenied);
  EXPECT_EQ(dos.RemoveDir("C:\\HERE\\BELOW"), kDosCurrentDirectory);
  EXPECT_EQ(dos.DeleteFile("C:\\EMPTY"), kDosAccessDenied);
  // The refused Create calls must not leave a handle in the table.
  EXPECT_EQ(dos.OpenHandleCount(), 0);
  EXPECT_EQ(dos.Contents("C:\\RO.MAG"), "keep");
  EXPECT_TRUE(dos.IsDir("C:\\FULL"));

  EXPECT_EQ(dos.RemoveDir("C:\\EMPTY"), kDosOk);
  EXPECT_FALSE(dos.Exists("C:\\EMPTY"));
  // RemoveDir answers 3 for a missing directory, where DeleteFile would answer 2 for a missing
  // file.
  EXPECT_EQ(dos.RemoveDir("C:\\EMPTY"), kDosPathNotFound);
}

TEST(MemoryDosFileTest, CreateWriteReadRoundTripWithTimes) {
  MemoryDos dos;
  dos.AddFile("C:\\OLD.MAG", "old contents", 0x20, 0x11111111);
  DosHandle out;
  ASSERT_EQ(dos.Create("C:\\OLD.MAG", &out), kDosOk);  // truncates
  uint16_t done = 0;
  ASSERT_EQ(dos.Write(out, "new", 3, &done), kDosOk);
  EXPECT_EQ(done, 3);
  uint32_t time = 0;
  EXPECT_EQ(dos.GetFileTime(out, &time), kDosOk);
  // Truncating also resets the date-time, so the 0x11111111 of the old file is gone before
  // SetFileTime is called.
  EXPECT_EQ(time, kMemoryDosDefaultTime);
  EXPECT_EQ(dos.SetFileTime(out, 0x22222222), kDosOk);
  EXPECT_EQ(dos.Close(out), kDosOk);
  EXPECT_EQ(dos.Contents("C:\\OLD.MAG"), "new");
  // The time set on the handle is the one the file keeps after Close.
  EXPECT_EQ(dos.DateTimeOf("C:\\OLD.MAG"), 0x22222222u);

  DosHandle in;
  ASSERT_EQ(dos.OpenRead("C:\\OLD.MAG", &in), kDosOk);
  int32_t size = 0;
  EXPECT_EQ(dos.FileSize(in, &size), kDosOk);
  EXPECT_EQ(size, 3);
  char buffer[8] = {};
  EXPECT_EQ(dos.Read(in, buffer, 8, &done), kDosOk);
  EXPECT_EQ(done, 3);  // a short count at the end, no error
  EXPECT_EQ(dos.Read(in, buffer, 8, &done), kDosOk);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos.Write(in, "x", 1, &done), kDosAccessDenied);
  EXPECT_EQ(dos.Close(in), kDosOk);
  // Close takes the handle out of the table, and numbers only count up, so the old one is not
  // given to another file here.
  EXPECT_EQ(dos.Close(in), kDosInvalidHandle);
  EXPECT_EQ(dos.GetFileTime(in, &time), kDosInvalidHandle);
  EXPECT_EQ(time, 0u);
  EXPECT_EQ(dos.Read(99, buffer, 1, &done), kDosInvalidHandle);
  // The root is found but is a directory, which cannot be opened for reading.
  EXPECT_EQ(dos.OpenRead("C:\\", &in), kDosAccessDenied);
}

TEST(MemoryDosFreeSpaceTest, FreeBytesAreExactAndMoveWithTheFiles) {
  MemoryDos dos;
  dos.AddDrive('D', 65536);
  // Drives count from 1 for A:, so 4 is D:, and 0 means the current drive. With one byte per
  // cluster, the free clusters are the free bytes.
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

  dos.AddFile("D:\\SET.UP", block);  // set-up files do not count
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 65536u);
  ASSERT_EQ(dos.DeleteFile("D:\\SET.UP"), kDosOk);
  // Set-up did not charge the 1000 bytes of SET.UP, but deleting it credits them: 65536 + 1000 =
  // 66536.
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 66536u);

  dos.SetFreeBytes('D', int64_t{5} << 32);
  // 5 << 32 bytes do not fit the answer, which is capped at 2147483647.
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 2147483647u);
  EXPECT_EQ(dos.DiskFree(0).free_clusters, 1073741824u);  // C:, the current drive
  EXPECT_EQ(dos.DiskFree(5).sectors_per_cluster, 0xFFFF);
  // 27 is beyond Z: and gets the same answer as a drive letter that does not exist.
  EXPECT_EQ(dos.DiskFree(27).sectors_per_cluster, 0xFFFF);
}

TEST(MemoryDosFreeSpaceTest, AWriteToAFullDriveStoresWhatFits) {
  MemoryDos dos;
  dos.AddDrive('D', 10);
  DosHandle out;
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);
  uint16_t done = 0;
  // A full drive is no error to Write: of 16 bytes the 10 that fit are stored, and only the count
  // tells. The next write stores 0 and still returns kDosOk, so callers must compare the count.
  EXPECT_EQ(dos.Write(out, "0123456789abcdef", 16, &done), kDosOk);
  EXPECT_EQ(done, 10);
  EXPECT_EQ(dos.Write(out, "z", 1, &done), kDosOk);
  EXPECT_EQ(done, 0);
  dos.Close(out);
  EXPECT_EQ(dos.Contents("D:\\A.BIN"), "0123456789");
  EXPECT_EQ(dos.DiskFree(4).free_clusters, 0u);
}

TEST(MemoryDosFaultTest, WriteAndReadFaultsStrikeWhereTheyWereSet) {
  MemoryDos dos;
  dos.AddDrive('D');
  dos.FailWriteAfter('D', 4, 29);
  DosHandle out;
  ASSERT_EQ(dos.Create("D:\\A.BIN", &out), kDosOk);
  uint16_t done = 0;
  EXPECT_EQ(dos.Write(out, "abc", 3, &done), kDosOk);
  // The budget of 4 has 1 byte left after "abc". So 'd' is stored and counted although the call
  // returns the fault code.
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
  // The fault strikes once the position has reached 64, so the first read, starting at 0, passes.
  // The failing read does not move the position, and the next one gets the remaining 100 - 64 = 36
  // bytes.
  EXPECT_EQ(dos.Read(in, buffer, 64, &done), 30);
  EXPECT_EQ(done, 0);
  EXPECT_EQ(dos.Read(in, buffer, 64, &done), kDosOk);  // one read fails
  EXPECT_EQ(done, 36);
  dos.Close(in);
}

TEST(MemoryDosDirTest, CurrentDirectoriesPerDriveAndChangeDir) {
  MemoryDos dos;
  dos.AddDir("C:\\WORK\\SUB");
  dos.AddDir("D:\\PICS");
  Text255 path;
  EXPECT_EQ(dos.GetCurrentDir(0, &path), kDosOk);
  EXPECT_EQ(path, "C:\\");
  ASSERT_EQ(dos.ChangeDir("c:\\work"), kDosOk);
  ASSERT_EQ(dos.ChangeDir("SUB"), kDosOk);
  EXPECT_EQ(dos.CurrentDirOf('C'), "C:\\WORK\\SUB");
  // A drive letter selects the drive first, even when the directory fails.
  EXPECT_EQ(dos.ChangeDir("D:\\NONE"), kDosPathNotFound);
  EXPECT_EQ(dos.CurrentDrive(), 'D');
  // Without a backslash the path starts from the current directory of D:, still the root, since
  // the failed change to D:\NONE left it alone.
  ASSERT_EQ(dos.ChangeDir("D:PICS"), kDosOk);
  EXPECT_EQ(dos.GetCurrentDir(0, &path), kDosOk);
  EXPECT_EQ(path, "D:\\PICS");
  EXPECT_EQ(dos.GetCurrentDir(3, &path), kDosOk);
  EXPECT_EQ(path, "C:\\WORK\\SUB");
  EXPECT_EQ(dos.GetCurrentDir(5, &path), 15);
  EXPECT_TRUE(path.Empty());
  // A drive that is not there is not selected, unlike D: above, where only the directory was
  // missing.
  EXPECT_EQ(dos.ChangeDir("Q:\\"), kDosPathNotFound);
  EXPECT_EQ(dos.CurrentDrive(), 'D');
}

TEST(MemoryDosProcessTest, EnvironmentAndArguments) {
  MemoryDos dos;
  // The name is stored in upper case, so "Path", "PATH" and "path" are one variable.
  dos.SetEnv("Path", "C:\\BIN;");
  EXPECT_EQ(dos.GetEnv("PATH"), "C:\\BIN;");
  EXPECT_EQ(dos.GetEnv("path"), "C:\\BIN;");
  EXPECT_TRUE(dos.GetEnv("TMP").Empty());
  dos.UnsetEnv("PATH");
  EXPECT_TRUE(dos.GetEnv("PATH").Empty());

  EXPECT_EQ(dos.Arg(0), "C:\\PIXO\\PIXO.EXE");
  // The program's own path at index 0 is not counted.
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
  // BIG.EXE is a sound program in the tree; the result set here takes precedence over that.
  dos.SetRunResult("C:\\BIN\\BIG.EXE", kDosNotEnoughMemory);
  struct Row {
    const char* program;
    int result;
  };
  const Row rows[] = {
      {"C:\\BIN\\LHA.EXE", 0},   {"C:\\BIN\\NONE.EXE", 2}, {"C:\\NONE\\LHA.EXE", 3},
      {"C:\\BIN\\DATA.TXT", 11}, {"C:\\BIN\\BIG.EXE", 8},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(dos.RunProgram(row.program, " x a.lzh"), row.result) << row.program;
  }
  // Failed starts are recorded as well, in call order, so entry 3 is the attempt on DATA.TXT,
  // which exists but is no program.
  ASSERT_EQ(dos.Runs().size(), 5u);
  EXPECT_EQ(dos.Runs()[0].program, "C:\\BIN\\LHA.EXE");
  EXPECT_EQ(dos.Runs()[0].tail, " x a.lzh");
  EXPECT_EQ(dos.Runs()[3].result, 11);
  EXPECT_EQ(dos.Contents("C:\\WORK\\OUT.MAG"), " x a.lzh");  // only the one that ran
}

TEST(MemoryDosFileTest, ANewFileAppearsWholeAtCloseOrNotAtAll) {
  MemoryDos dos;
  dos.SetFreeBytes('C', 1000);
  DosHandle out;
  uint16_t done = 0;
  // Until Close, the name shows nothing; Close brings the file with the
  // date-time and attribute word it was given.
  ASSERT_EQ(dos.Create("C:\\NEW.MAG", &out), kDosOk);
  dos.Write(out, "bytes", 5, &done);
  EXPECT_EQ(dos.SetFileTime(out, 0x33333333), kDosOk);
  // Making the file read-only through its handle does not hinder the Close that gives it its name.
  EXPECT_EQ(dos.SetFileAttr(out, kAttrArchive | kAttrReadOnly), kDosOk);
  EXPECT_FALSE(dos.Exists("C:\\NEW.MAG"));
  EXPECT_EQ(dos.ListDir("C:\\"), std::vector<std::string>{});
  EXPECT_EQ(dos.Close(out), kDosOk);
  EXPECT_EQ(dos.Contents("C:\\NEW.MAG"), "bytes");
  EXPECT_EQ(dos.AttrOf("C:\\NEW.MAG"), 0x21);
  EXPECT_EQ(dos.DateTimeOf("C:\\NEW.MAG"), 0x33333333u);

  // Discarded: nothing stays, and the bytes are free again.
  ASSERT_EQ(dos.Create("C:\\GONE.MAG", &out), kDosOk);
  dos.Write(out, "partial", 7, &done);
  EXPECT_EQ(dos.Discard(out), kDosOk);
  EXPECT_FALSE(dos.Exists("C:\\GONE.MAG"));
  // 1000 - 5 leaves 995 for NEW.MAG. The 7 bytes of GONE.MAG were taken on writing and came back
  // with Discard.
  EXPECT_EQ(dos.FreeBytes('C'), 995);

  // A name taken meanwhile is never written over.
  ASSERT_EQ(dos.Create("C:\\RACE.MAG", &out), kDosOk);
  dos.Write(out, "mine", 4, &done);
  dos.AddFile("C:\\RACE.MAG", "theirs");
  // The refused Close still uses up the handle and frees the 4 bytes written, which is why 995
  // bytes and no open handle remain.
  EXPECT_EQ(dos.Close(out), kDosFileExists);
  EXPECT_EQ(dos.Contents("C:\\RACE.MAG"), "theirs");
  EXPECT_EQ(dos.FreeBytes('C'), 995);
  EXPECT_EQ(dos.OpenHandleCount(), 0);
}

TEST(MemoryDosFileTest, IdentifyTellsTheSameFileThroughAnyPath) {
  MemoryDos dos;
  dos.AddFile("C:\\NEW\\CAT.MAG", "cat");
  // Same contents and size as CAT.MAG, so that only the identity can tell the two apart.
  dos.AddFile("C:\\NEW\\DOG.MAG", "cat");
  dos.AddLink("Z:\\", "C:\\NEW");
  dos.AddLink("C:\\PICS\\CAT.MAG", "C:\\NEW\\CAT.MAG");
  auto identify = [&dos](const char* path) {
    DosHandle h;
    DosFileIdentity id;
    // EXPECT and not ASSERT: a failing ASSERT does a bare return, which does not compile in a
    // lambda that returns a value.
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
  // The extension matters: .EXE and .BAT lead to the bare name, .DOC does not.
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\SHOWIT.DOC", " x", HostNamesake::kYes), 2);
  // NOTES exists but is no program, so it does not stand in. The answer is 2 for the missing
  // NOTES.EXE, not 11 for a bad format.
  EXPECT_EQ(dos.RunProgram("C:\\BIN\\NOTES.EXE", " x", HostNamesake::kYes), 2);
}

TEST(MemoryDosConsoleTest, KeysThenCtrlCForEver) {
  MemoryDos dos;
  dos.QueueKeys("n\r");
  EXPECT_EQ(dos.KeysLeft(), 2u);
  EXPECT_EQ(dos.ReadKey(), 'n');
  EXPECT_EQ(dos.ReadKey(), 13);
  EXPECT_EQ(dos.ReadKey(), 3);
  // The end of input repeats, so a loop waiting for a key keeps getting Ctrl-C.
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
  // The literal is split because a hex escape takes every hex digit that follows: "\x1bb" would
  // read the 'b' as part of the number.
  EXPECT_EQ(dos.Screen(),
            "a\x1b"
            "b\nc");
  EXPECT_EQ(dos.FlushCount(), 1);
  // "ab" and the newline make 3 bytes at the flush; the later "c" is not included.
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
