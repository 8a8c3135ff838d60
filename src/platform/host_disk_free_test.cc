#include "platform/host_disk_free.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/temp_host_dos_test_maker.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

constexpr int kDriveC = 3;
constexpr uint16_t kBlock = 32768;

// Writes 8 MiB into a new file in dir: the free space moves by as much.
void FillSome(const std::string& dir) {
  std::ofstream(dir + "/big", std::ios::binary) << std::string(8 << 20, 'x');
}

TEST(DriveFreeSpaceTest, TheLastAnswerServesUntilTheCountOfChangesMoves) {
  test_support::TempDir tmp;
  DriveFreeSpace space;
  const int64_t first = space.FreeBytes('C', tmp.Path(), 7);
  ASSERT_GT(first, 0);
  FillSome(tmp.Path());
  EXPECT_EQ(space.FreeBytes('C', tmp.Path(), 7), first);
  // Other programs share the disk: an answer asked afresh is another one
  // (8 MiB fewer, give or take theirs), never the kept one.
  const int64_t asked = space.FreeBytes('C', tmp.Path(), 8);
  EXPECT_NE(asked, first);
  // Forgotten (a program ran), the letter is asked afresh.
  std::filesystem::remove(tmp.Path("big"));
  space.Forget();
  EXPECT_NE(space.FreeBytes('C', tmp.Path(), 8), asked);
  EXPECT_EQ(space.FreeBytes('@', tmp.Path(), 8), 0);  // no drive letter
}

TEST(DriveFreeSpaceTest, AnOfferedAnswerServesOnlyTheKeptRootWhileNothingMoves) {
  test_support::TempDir tmp;
  test_support::TempDir other;
  DriveFreeSpace space;
  const int64_t asked = space.FreeBytes('C', tmp.Path(), 7);
  ASSERT_GT(asked, 0);
  constexpr int64_t kOffered = 12345;  // no real disk's figure
  struct Case {
    const char* what;
    char letter;
    bool same_root;
    bool taken;
  };
  for (const Case& c :
       {Case{"the letter asked", 'C', true, true}, Case{"a letter never asked", 'D', true, false},
        Case{"another root", 'C', false, false}}) {
    space.Offer(c.letter, c.same_root ? tmp.Path() : other.Path(), 9, kOffered);
    EXPECT_EQ(space.FreeBytes(c.letter, tmp.Path(), 9) == kOffered, c.taken) << c.what;
    space.FreeBytes('C', tmp.Path(), 8);  // the letter asked again, as at the start
  }
  // Once the count moves on, the disk is asked again.
  space.Offer('C', tmp.Path(), 9, kOffered);
  EXPECT_NE(space.FreeBytes('C', tmp.Path(), 10), kOffered);
}

// Writes blocks of 32 KiB to a new file at path through the layer.
void WriteThrough(Dos& dos, const char* path, int blocks) {
  DosHandle h = -1;
  ASSERT_EQ(dos.Create(path, &h), kDosOk);
  static const std::vector<char> data(kBlock, 'p');
  for (int i = 0; i < blocks; ++i) {
    uint16_t done = 0;
    ASSERT_EQ(dos.Write(h, data.data(), kBlock, &done), kDosOk);
    ASSERT_EQ(done, kBlock);
  }
  ASSERT_EQ(dos.SyncFile(h), kDosOk);
  ASSERT_EQ(dos.Close(h), kDosOk);
}

TEST(HostDiskFreeTest, EveryChangeTheLayerMakesIsSeenByTheNextQuestion) {
  // Nothing changed or opened by the layer: the answer stays. 16 MiB
  // written, a file opened, a directory made, the file removed: each asks
  // again (other programs share the disk, so only a change of the answer
  // is looked for).
  TempHostDos host;
  Dos& dos = host.dos();
  const int64_t before = dos.DiskFree(kDriveC).real_bytes;
  ASSERT_GT(before, int64_t{64} << 20);
  WriteThrough(dos, "C:\\BIG.DAT", 512);
  const int64_t written = dos.DiskFree(kDriveC).real_bytes;
  EXPECT_NE(written, before);
  test_support::TempDir elsewhere;  // what another program does is not waited for
  std::ofstream(elsewhere.Path("fill"), std::ios::binary) << std::string(4 << 20, 'x');
  EXPECT_EQ(dos.DiskFree(kDriveC).real_bytes, written);
  // Another file opened is the next file's work: its check is its own.
  DosHandle h = -1;
  ASSERT_EQ(dos.OpenRead("C:\\BIG.DAT", &h), kDosOk);
  ASSERT_EQ(dos.Close(h), kDosOk);
  const int64_t opened = dos.DiskFree(kDriveC).real_bytes;
  EXPECT_NE(opened, written);
  // Opened again (a copy's source after its header), it is the same file's.
  std::ofstream(elsewhere.Path("again"), std::ios::binary) << std::string(4 << 20, 'x');
  ASSERT_EQ(dos.OpenRead("C:\\BIG.DAT", &h), kDosOk);
  EXPECT_EQ(dos.DiskFree(kDriveC).real_bytes, opened);
  ASSERT_EQ(dos.Close(h), kDosOk);
  std::ofstream(elsewhere.Path("more"), std::ios::binary) << std::string(4 << 20, 'x');
  ASSERT_EQ(dos.MakeDir("C:\\SUB"), kDosOk);
  const int64_t made = dos.DiskFree(kDriveC).real_bytes;
  EXPECT_NE(made, opened);
  ASSERT_EQ(dos.DeleteFile("C:\\BIG.DAT"), kDosOk);
  EXPECT_NE(dos.DiskFree(kDriveC).real_bytes, made);
}

}  // namespace
}  // namespace pixo
