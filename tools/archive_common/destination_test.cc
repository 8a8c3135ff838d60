#include "destination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tree.h"

namespace archive_common {
namespace {

using test_support::AllEntries;
using test_support::ReadFile;
using test_support::TempDir;

bool WriteEntry(Destination& dest, const std::string& name, const std::string& bytes,
                std::string* error) {
  EntryFile f(dest);
  return f.Create(error) && f.Write(bytes.data(), bytes.size(), error) &&
         f.Commit(name, std::nullopt, error);
}

TEST(DestinationTest, MissingDirectoryIsMade) {
  TempDir tmp;
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path("work/sub"), &error)) << error;
  EXPECT_TRUE(std::filesystem::is_directory(tmp.Path("work/sub")));
}

TEST(DestinationTest, FileInTheWayIsAnError) {
  TempDir tmp;
  tmp.Write("work", "x");
  Destination dest;
  std::string error;
  EXPECT_FALSE(dest.Open(tmp.Path("work"), &error));
  EXPECT_NE(error.find("work"), std::string::npos);
}

TEST(EntryFileTest, LaterEntryReplacesEarlierOne) {
  TempDir tmp;
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  ASSERT_TRUE(WriteEntry(dest, "CAT.MAG", "first", &error)) << error;
  ASSERT_TRUE(WriteEntry(dest, "CAT.MAG", "second", &error)) << error;
  EXPECT_EQ(ReadFile(tmp.Path("CAT.MAG")), "second");
  EXPECT_EQ(AllEntries(tmp.Path()), std::vector<std::string>{"CAT.MAG"});
}

TEST(EntryFileTest, ReadOnlyFileOfTheSameNameIsReplacedByAnOrdinaryFile) {
  TempDir tmp;
  tmp.Write("CAT.MAG", "old");
  chmod(tmp.Path("CAT.MAG").c_str(), 0444);
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  ASSERT_TRUE(WriteEntry(dest, "CAT.MAG", "new", &error)) << error;
  struct stat st;
  ASSERT_EQ(stat(tmp.Path("CAT.MAG").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_TRUE(st.st_mode & S_IWUSR);
  EXPECT_EQ(ReadFile(tmp.Path("CAT.MAG")), "new");
}

TEST(EntryFileTest, SymbolicLinkOfTheSameNameIsReplacedNotFollowed) {
  TempDir tmp;
  tmp.Write("outside/target", "keep");
  std::filesystem::create_directory(tmp.Path("work"));
  std::filesystem::create_symlink(tmp.Path("outside/target"), tmp.Path("work/CAT.MAG"));
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path("work"), &error));
  ASSERT_TRUE(WriteEntry(dest, "CAT.MAG", "new", &error)) << error;
  EXPECT_EQ(ReadFile(tmp.Path("outside/target")), "keep");
  EXPECT_FALSE(std::filesystem::is_symlink(tmp.Path("work/CAT.MAG")));
}

TEST(EntryFileTest, DiscardedEntryLeavesNothing) {
  TempDir tmp;
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  {
    EntryFile f(dest);
    ASSERT_TRUE(f.Create(&error));
    ASSERT_TRUE(f.Write("part", 4, &error));
  }  // never committed: a damaged entry
  EXPECT_TRUE(AllEntries(tmp.Path()).empty());
}

TEST(EntryFileTest, DirectoryOfTheSameNameFailsAndLeavesNoPartialFile) {
  TempDir tmp;
  std::filesystem::create_directories(tmp.Path("CAT.MAG/inner"));
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  EXPECT_FALSE(WriteEntry(dest, "CAT.MAG", "data", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(AllEntries(tmp.Path()), (std::vector<std::string>{"CAT.MAG", "CAT.MAG/inner"}));
}

TEST(EntryFileTest, FullDiskIsReportedAndTheFileRemoved) {
  TempDir tmp;
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  // A file size limit makes writes past it fail as a full disk does.
  rlimit old_limit;
  getrlimit(RLIMIT_FSIZE, &old_limit);
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  rlimit small{4096, old_limit.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  std::string big(10000, 'x');
  bool written = WriteEntry(dest, "BIG.MAG", big, &error);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, "disk full");
  EXPECT_TRUE(AllEntries(tmp.Path()).empty());
}

// Files are their owner's alone, whatever the umask: an archive is most
// often unpacked into a temporary directory that others may look into.
TEST(EntryFileTest, FilesAreReadableByTheirOwnerAlone) {
  TempDir tmp;
  const mode_t old_umask = umask(0);
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error));
  ASSERT_TRUE(WriteEntry(dest, "CAT.MAG", "data", &error)) << error;
  umask(old_umask);
  struct stat st;
  ASSERT_EQ(stat(tmp.Path("CAT.MAG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(KeepFreeTest, ReadsSizesWithTheirUnits) {
  struct Case {
    const char* text;
    bool valid;
    uint64_t bytes;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"4096", true, 4096},
      {"64M", true, uint64_t{64} << 20},
      {"2k", true, 2048},
      {"1G", true, uint64_t{1} << 30},
      {"", false, 0},
      {"M", false, 0},
      {"-1", false, 0},
      {"12 M", false, 0},
      {"1T", false, 0},
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    uint64_t bytes = 7;
    EXPECT_EQ(ParseKeepFree(c.text, &bytes), c.valid) << c.text;
    if (c.valid) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

// The bytes free on the file system of path.
uint64_t FreeBytes(const std::string& path) {
  struct statvfs fs;
  EXPECT_EQ(statvfs(path.c_str(), &fs), 0);
  return static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
}

class KeepFreeBoundTest : public testing::Test {
 protected:
  void TearDown() override { unsetenv(kKeepFreeVariable); }
  // Opens tmp_ as the destination with this bound.
  void OpenWithBound(uint64_t keep_free) {
    setenv(kKeepFreeVariable, std::to_string(keep_free).c_str(), 1);
    std::string error;
    ASSERT_TRUE(dest_.Open(tmp_.Path(), &error)) << error;
    EXPECT_EQ(dest_.keep_free(), keep_free);
  }
  TempDir tmp_;
  Destination dest_;
};

TEST_F(KeepFreeBoundTest, DeclaredSizesPastTheBoundStopTheArchive) {
  const uint64_t free = FreeBytes(tmp_.Path());
  OpenWithBound(free / 2);
  std::string error;
  EXPECT_TRUE(dest_.Admits(0, &error)) << error;
  EXPECT_FALSE(dest_.stopped());
  EXPECT_FALSE(dest_.Admits(free, &error));
  EXPECT_FALSE(dest_.Admits(UINT64_MAX, &error));
  EXPECT_TRUE(dest_.stopped());
  EXPECT_NE(error.find("stopped"), std::string::npos) << error;
  EXPECT_NE(error.find(kKeepFreeVariable), std::string::npos) << error;
}

// Declared sizes can lie: the bound is checked while the bytes are written,
// and the files already extracted can be taken back.
TEST_F(KeepFreeBoundTest, WritingPastTheBoundStopsTheArchive) {
  // A file system of its own that holds 1 GiB less what the destination
  // holds: the real one is shared with tests that free gigabytes meanwhile.
  constexpr uint64_t kFree = uint64_t{1} << 30;
  OpenWithBound(kFree - (uint64_t{1} << 20));
  dest_.SetFreeBytesSource([this]() -> std::optional<uint64_t> {
    uint64_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator(tmp_.Path())) {
      held += entry.file_size();
    }
    return kFree - held;
  });
  std::string error;
  ASSERT_TRUE(WriteEntry(dest_, "SMALL.MAG", "small", &error)) << error;
  EXPECT_FALSE(WriteEntry(dest_, "BOMB.MAG", std::string(size_t{16} << 20, 'x'), &error));
  EXPECT_TRUE(dest_.stopped());
  EXPECT_NE(error.find("stopped"), std::string::npos) << error;
  EXPECT_EQ(AllEntries(tmp_.Path()), std::vector<std::string>{"SMALL.MAG"});
  dest_.RemoveCommitted();
  EXPECT_TRUE(AllEntries(tmp_.Path()).empty());
}

TEST_F(KeepFreeBoundTest, ZeroMeansNoBoundAndAWrongValueIsRefused) {
  OpenWithBound(0);
  std::string error;
  EXPECT_TRUE(dest_.Admits(UINT64_MAX, &error));
  setenv(kKeepFreeVariable, "lots", 1);
  Destination other;
  EXPECT_FALSE(other.Open(tmp_.Path(), &error));
  EXPECT_NE(error.find("PIXO_UNPACK_KEEP_FREE=lots"), std::string::npos) << error;
}

TEST(KeepFreeDefaultTest, IsATenthOfASmallFileSystemAndAtMost64MiB) {
  unsetenv(kKeepFreeVariable);
  TempDir tmp;
  Destination dest;
  std::string error;
  ASSERT_TRUE(dest.Open(tmp.Path(), &error)) << error;
  struct statvfs fs;
  ASSERT_EQ(statvfs(tmp.Path().c_str(), &fs), 0);
  const uint64_t total = static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize;
  EXPECT_EQ(dest.keep_free(), std::min<uint64_t>(total / 10, uint64_t{64} << 20));
}

}  // namespace
}  // namespace archive_common
