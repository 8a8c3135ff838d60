#include "platform/host_dir_handles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host_open_source.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

namespace fs = std::filesystem;

class DirHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override { drives_.Parse(("C=" + root_).c_str()); }
  void Write(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(root_ + "/" + rel).parent_path());
    std::ofstream(root_ + "/" + rel) << bytes;
  }
  std::string Dir(const std::string& rel) const { return root_ + "/" + rel; }

  test_support::TempDir tmp_;
  std::string root_ = tmp_.Path();
  DriveMap drives_;
};

// A tree's folders and author directories, more than the table holds:
// the least recently used goes, the ones still in use stay open.
TEST_F(DirHandlesTest, TheLeastRecentlyUsedGoesWhenTheTableIsFull) {
  for (const char* d : {"a", "b", "c", "d"}) fs::create_directories(Dir(d));
  DirHandles handles(drives_, 4);  // the drive's root is kept too
  const int a = handles.Borrow(Dir("a"));
  const int b = handles.Borrow(Dir("b"));
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(handles.Borrow(Dir("a")), a);  // kept: no open
  const int c = handles.Borrow(Dir("c"));
  EXPECT_EQ(handles.KeptCount(), 4u);
  ASSERT_GE(handles.Borrow(Dir("d")), 0);  // b went: used longest ago
  EXPECT_EQ(handles.KeptCount(), 4u);
  EXPECT_EQ(handles.Borrow(Dir("a")), a);
  EXPECT_EQ(handles.Borrow(Dir("c")), c);
  EXPECT_GE(handles.Borrow(Dir("b")), 0);  // opened again, in the room of another
  EXPECT_EQ(handles.KeptCount(), 4u);
  handles.ForgetAll();
  EXPECT_EQ(handles.KeptCount(), 0u);
  EXPECT_EQ(fcntl(a, F_GETFD), -1);
}

TEST_F(DirHandlesTest, NoDirectoryIsOpenedThroughALink) {
  Write("real/sub/F.MAG", "f");
  fs::create_directory_symlink("real", Dir("link"));
  DirHandles handles(drives_, 8);
  errno = 0;
  EXPECT_EQ(handles.Borrow(Dir("link/sub")), -1);
  EXPECT_TRUE(errno == ELOOP || errno == ENOTDIR) << errno;
  EXPECT_EQ(handles.BorrowStanding(Dir("link")), -1);
  EXPECT_GE(handles.Borrow(Dir("real/sub")), 0);
  // Outside every drive: nothing.
  EXPECT_EQ(handles.Borrow("/nowhere-mapped"), -1);
  // Read all the same: by the path.
  struct stat st;
  LinkState link;
  ASSERT_TRUE(StatInDir(handles, Dir("link/sub"), "F.MAG", &st, &link));
  EXPECT_EQ(st.st_size, 1);
  SourceRefusal refusal;
  const int fd = OpenSourceIn(handles, Dir("link/sub"), Dir("link/sub/F.MAG"), &st, &refusal);
  EXPECT_GE(fd, 0);
  close(fd);
}

// One stat, not following a link, says what the entry is.
TEST_F(DirHandlesTest, TheStatOfAnEntrySaysWhetherItIsALink) {
  Write("d/FILE.MAG", "12345");
  fs::create_symlink("FILE.MAG", Dir("d/LINK.MAG"));
  fs::create_symlink("MISSING.MAG", Dir("d/DANGLE.MAG"));
  DirHandles handles(drives_, 8);
  struct {
    const char* leaf;
    bool found;
    LinkState link;
  } cases[] = {
      {"FILE.MAG", true, LinkState::kNone},
      {"LINK.MAG", true, LinkState::kLink},
      {"DANGLE.MAG", false, LinkState::kLink},
      {"NONE.MAG", false, LinkState::kUnknown},
  };
  for (const auto& c : cases) {
    struct stat st {};
    LinkState link;
    EXPECT_EQ(StatInDir(handles, Dir("d"), c.leaf, &st, &link), c.found) << c.leaf;
    EXPECT_EQ(link, c.link) << c.leaf;
    if (c.found) {
      EXPECT_TRUE(S_ISREG(st.st_mode)) << c.leaf;  // what a link leads to
      EXPECT_EQ(st.st_size, 5) << c.leaf;
    }
  }
}

// A directory removed or renamed behind the run, with another one under
// its name now: what is asked for by name is found in the new one.
TEST_F(DirHandlesTest, ANewDirectoryUnderAKeptNameIsAsked) {
  for (const char* how : {"removed", "renamed"}) {
    SCOPED_TRACE(how);
    fs::remove_all(Dir("d"));
    fs::remove_all(Dir("old"));
    fs::create_directories(Dir("d"));
    DirHandles handles(drives_, 8);
    ASSERT_GE(handles.Borrow(Dir("d")), 0);
    if (std::string(how) == "removed") {
      fs::remove_all(Dir("d"));
    } else {
      fs::rename(Dir("d"), Dir("old"));
    }
    Write("d/NEW.MAG", "new");
    struct stat st;
    LinkState link;
    ASSERT_TRUE(StatInDir(handles, Dir("d"), "NEW.MAG", &st, &link));
    EXPECT_EQ(st.st_size, 3);
    ASSERT_TRUE(fs::remove(Dir("d/NEW.MAG")));
    Write("d/SRC.MAG", "source");
    SourceRefusal refusal;
    const int fd = OpenSourceIn(handles, Dir("d"), Dir("d/SRC.MAG"), &st, &refusal);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(st.st_size, 6);
    close(fd);
  }
}

// A file being created holds its directory's descriptor pinned: the table
// may let go of the directory meanwhile (it is full, or forgets all), but
// the descriptor stays open, and stays that directory, until it is given
// back.
TEST_F(DirHandlesTest, APinnedDescriptorOutlivesTheTableUntilGivenBack) {
  for (const char* d : {"a", "b", "c", "d"}) fs::create_directories(Dir(d));
  for (const char* how : {"full", "forget"}) {
    SCOPED_TRACE(how);
    DirHandles handles(drives_, 4);  // the drive's root is kept too
    const int pinned = handles.Pin(Dir("a"));
    ASSERT_GE(pinned, 0);
    EXPECT_EQ(handles.Pin(Dir("a")), pinned);  // a second holder
    if (std::string(how) == "full") {
      for (const char* d : {"b", "c", "d"}) ASSERT_GE(handles.Borrow(Dir(d)), 0);
    } else {
      handles.ForgetAll();
    }
    EXPECT_EQ(handles.KeptCount(), std::string(how) == "full" ? 4u : 0u);
    const int again = handles.Borrow(Dir("a"));
    EXPECT_NE(again, pinned);  // opened anew: the pinned one is out of the table
    handles.Unpin(pinned);
    struct stat st;
    struct stat kept;
    ASSERT_EQ(fstat(pinned, &kept), 0);  // one holder is left
    ASSERT_EQ(stat(Dir("a").c_str(), &st), 0);
    EXPECT_EQ(kept.st_ino, st.st_ino);
    handles.Unpin(pinned);
    errno = 0;
    EXPECT_NE(fcntl(pinned, F_GETFD), 0);  // closed with its last holder
    EXPECT_EQ(errno, EBADF);
  }
}

// A pinned descriptor the table still keeps is the table's again once
// given back: it is not closed under the table.
TEST_F(DirHandlesTest, APinnedDescriptorGivenBackStaysKept) {
  fs::create_directories(Dir("a"));
  DirHandles handles(drives_, 8);
  const int pinned = handles.Pin(Dir("a"));
  ASSERT_GE(pinned, 0);
  handles.Unpin(pinned);
  EXPECT_EQ(fcntl(pinned, F_GETFD), FD_CLOEXEC);
  EXPECT_EQ(handles.Borrow(Dir("a")), pinned);
}

TEST_F(DirHandlesTest, ATableStaysWellUnderTheLimitOfOpenFiles) {
  struct {
    unsigned long long limit;
    size_t kept;
  } cases[] = {
      {1024, 480},         // the usual soft limit: a tree of 400 directories fits
      {64, 4},             // hardly any room: a file's own directories still
      {1ull << 20, 4096},  // a high limit: bounded all the same
      {524288, 4096},
  };
  for (const auto& c : cases) EXPECT_EQ(KeptHandlesFor(c.limit), c.kept) << c.limit;
}

}  // namespace
}  // namespace pixo
