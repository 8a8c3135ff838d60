#include "destination.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "support/tree.h"

namespace archive_common {
namespace {

using test_support::AllEntries;
using test_support::ReadFile;
using test_support::TempDir;

bool WriteEntry(const Destination& dest, const std::string& name, const std::string& bytes,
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

}  // namespace
}  // namespace archive_common
