#include "platform/host_read_ahead.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/host_dir_handles.h"
#include "platform/host_dir_listing.h"
#include "platform/temp_host_dos_test_maker.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

constexpr int kDriveC = 3;

// The descriptors this process holds, and the host paths they lead to.
std::vector<std::string> OpenDescriptors() {
  std::vector<std::string> targets;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    targets.push_back(std::filesystem::read_symlink(e.path(), ec).string());
  }
  return targets;
}

bool IsOpen(const std::string& path) {
  for (const std::string& target : OpenDescriptors()) {
    if (target == path) return true;
  }
  return false;
}

// Waits until a worker has opened path; false after five seconds.
bool WaitUntilOpen(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!IsOpen(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class ReadAheadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.Write("A.MAG", "first");
    tmp_.Write("B.MAG", std::string(20000, 'b'));
    tmp_.Write("C.TXT", "not of the pattern");
    tmp_.Write("D.MAG", "fourth");
    tmp_.Write("E.MAG", "");
    tmp_.Write("F.MAG", "sixth");
    tmp_.MakeDir("G.MAG");
    tmp_.Write("H.MAG", "eighth");
  }

  // The listing a search walks, as the directory is now.
  const DirListing& Listing() {
    listing_ = DirListing();
    for (const auto& e : std::filesystem::directory_iterator(tmp_.Path())) {
      listing_.Read(e.path().filename().string(), e.is_directory());
    }
    listing_.Seal();
    return listing_;
  }

  // The logic opens name, as the host layer asks: Take, then a refill.
  bool Open(ReadAhead& ahead, const std::string& name, AheadFile* file) {
    const bool taken = ahead.Take(tmp_.Path(), name, name, file);
    if (!ahead.WantsListing().empty()) ahead.Refill(Listing());
    return taken;
  }

  static void CloseFile(AheadFile& file) {
    if (file.fd >= 0) close(file.fd);
    file = AheadFile();
  }

  test_support::TempDir tmp_;
  DirListing listing_;
};

TEST_F(ReadAheadTest, TheFilesAfterTheFirstAreHandedWithTheirStatAndFirstBytes) {
  ReadAhead ahead(4);
  ahead.Follow(tmp_.Path(), "*.MAG");
  AheadFile file;
  // The logic's first file is its own to open: nothing was read before it.
  EXPECT_FALSE(Open(ahead, "A.MAG", &file));
  ASSERT_TRUE(Open(ahead, "B.MAG", &file));
  struct stat st;
  ASSERT_EQ(stat(tmp_.Path("B.MAG").c_str(), &st), 0);
  EXPECT_EQ(file.st.st_ino, st.st_ino);
  EXPECT_EQ(file.st.st_size, 20000);
  EXPECT_EQ(file.head, std::string(kAheadHeadBytes, 'b'));
  EXPECT_FALSE(file.whole);
  EXPECT_EQ(lseek(file.fd, 0, SEEK_CUR), static_cast<off_t>(kAheadHeadBytes));
  CloseFile(file);
  ASSERT_TRUE(Open(ahead, "D.MAG", &file));
  EXPECT_EQ(file.head, "fourth");
  EXPECT_TRUE(file.whole);
  CloseFile(file);
  ASSERT_TRUE(Open(ahead, "E.MAG", &file));
  EXPECT_EQ(file.head, "");
  EXPECT_TRUE(file.whole);
  CloseFile(file);
  // A directory of the pattern is never read ahead.
  EXPECT_FALSE(Open(ahead, "G.MAG", &file));
}

TEST_F(ReadAheadTest, NoDescriptorIsLeftOpenWhateverTheLogicOpensOrPasses) {
  const size_t before = OpenDescriptors().size();
  {
    ReadAhead ahead(3);
    ahead.Follow(tmp_.Path(), "*.MAG");
    AheadFile file;
    Open(ahead, "A.MAG", &file);
    ASSERT_TRUE(WaitUntilOpen(tmp_.Path("D.MAG")));
    // In flight: three files and the directory, no more.
    EXPECT_LE(OpenDescriptors().size(), before + 4);
    // B.MAG is passed by; D.MAG is handed, closed and kept, handed again.
    ASSERT_TRUE(Open(ahead, "D.MAG", &file));
    const int fd = file.fd;
    ahead.Keep(tmp_.Path(), "D.MAG", std::move(file));
    ASSERT_TRUE(Open(ahead, "D.MAG", &file));
    EXPECT_EQ(file.fd, fd);
    ahead.Keep(tmp_.Path(), "D.MAG", std::move(file));
    // The next file drops the kept one; a change of the directory drops
    // what is in flight; a new search drops the rest.
    ASSERT_TRUE(Open(ahead, "E.MAG", &file));
    ahead.Keep(tmp_.Path(), "E.MAG", std::move(file));
    ahead.Changed(tmp_.Path());
    EXPECT_FALSE(Open(ahead, "F.MAG", &file));
    ASSERT_TRUE(WaitUntilOpen(tmp_.Path("H.MAG")));
    ahead.NewSearch();
    ahead.Follow(tmp_.Path(), "*.MAG");
    Open(ahead, "A.MAG", &file);
    ASSERT_TRUE(WaitUntilOpen(tmp_.Path("B.MAG")));
    // Ended with files in flight: the destructor closes them.
  }
  EXPECT_EQ(OpenDescriptors().size(), before);
}

TEST_F(ReadAheadTest, AfterADropThatThrewFilesAwayOneFileIsReadAheadUntilTheLogicComesToIt) {
  ReadAhead ahead(4);
  ahead.Follow(tmp_.Path(), "*.MAG");
  AheadFile file;
  Open(ahead, "A.MAG", &file);
  CloseFile(file);
  ASSERT_TRUE(WaitUntilOpen(tmp_.Path("F.MAG")));
  // A program ran: the window goes unread, and the next one holds a
  // single file, as an archive's run would throw it away again.
  ahead.DropAll();
  EXPECT_FALSE(Open(ahead, "B.MAG", &file));
  CloseFile(file);
  ASSERT_TRUE(WaitUntilOpen(tmp_.Path("D.MAG")));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(IsOpen(tmp_.Path("E.MAG")));
  // The logic came to it: the window grows again.
  ASSERT_TRUE(Open(ahead, "D.MAG", &file));
  CloseFile(file);
  ASSERT_TRUE(WaitUntilOpen(tmp_.Path("F.MAG")));
  ASSERT_TRUE(Open(ahead, "E.MAG", &file));
  CloseFile(file);
  ASSERT_TRUE(Open(ahead, "F.MAG", &file));
  EXPECT_EQ(file.head, "sixth");
  CloseFile(file);
}

TEST_F(ReadAheadTest, AnEraseDropsOnlyTheErasedFile) {
  ReadAhead ahead(8);
  ahead.Follow(tmp_.Path(), "*.MAG");
  AheadFile file;
  Open(ahead, "A.MAG", &file);
  ahead.Erased(tmp_.Path(), "D.MAG");
  ASSERT_TRUE(Open(ahead, "B.MAG", &file));
  CloseFile(file);
  EXPECT_FALSE(Open(ahead, "D.MAG", &file));
  ASSERT_TRUE(Open(ahead, "E.MAG", &file));
  CloseFile(file);
}

TEST_F(ReadAheadTest, AFileReplacedAfterItWasReadAheadIsHandedAsTheFileExamined) {
  ReadAhead ahead(2);
  ahead.Follow(tmp_.Path(), "*.MAG");
  AheadFile file;
  Open(ahead, "A.MAG", &file);
  ASSERT_TRUE(WaitUntilOpen(tmp_.Path("B.MAG")));
  struct stat examined;
  ASSERT_EQ(stat(tmp_.Path("B.MAG").c_str(), &examined), 0);
  tmp_.Write("B.NEW", "saved meanwhile");
  ASSERT_EQ(rename(tmp_.Path("B.NEW").c_str(), tmp_.Path("B.MAG").c_str()), 0);
  ASSERT_TRUE(Open(ahead, "B.MAG", &file));
  EXPECT_EQ(file.st.st_ino, examined.st_ino);
  EXPECT_EQ(file.head, std::string(kAheadHeadBytes, 'b'));
  CloseFile(file);
}

TEST_F(ReadAheadTest, TheFreeSpaceIsAskedWithEveryFileUntilAnAnswerIsRefused) {
  for (const char* name : {"I.MAG", "J.MAG", "K.MAG"}) tmp_.Write(name, "more");
  ReadAhead ahead(4);
  ahead.Follow(tmp_.Path(), "*.MAG");
  ahead.AskFreeSpace('C', tmp_.Path());
  AheadFile file;
  EXPECT_FALSE(Open(ahead, "A.MAG", &file));  // queues B D E F, each asked with
  // Which files come with an answer, and whether the logic takes it: once
  // one is refused, a refill (two files here) asks with its first file
  // only, until an answer is taken again.
  struct Step {
    const char* name;
    bool answered;
    bool taken;
  };
  for (const Step& step :
       {Step{"B.MAG", true, false}, Step{"D.MAG", true, false}, Step{"E.MAG", true, false},
        Step{"F.MAG", true, false}, Step{"H.MAG", true, true}, Step{"I.MAG", false, true},
        Step{"J.MAG", true, true}, Step{"K.MAG", false, true}}) {
    ASSERT_TRUE(WaitUntilOpen(tmp_.Path(step.name))) << step.name;
    ASSERT_TRUE(Open(ahead, step.name, &file)) << step.name;
    EXPECT_EQ(file.free_space.letter == 'C', step.answered) << step.name;
    if (step.answered) {
      EXPECT_GT(file.free_space.bytes, 0) << step.name;
      ahead.FreeSpaceTaken(step.taken);
    }
    CloseFile(file);
  }
}

// The size of this process's table of descriptors, as the kernel says.
unsigned long DescriptorTableSize() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("FDSize:", 0) == 0) return std::stoul(line.substr(7));
  }
  return 0;
}

TEST_F(ReadAheadTest, TheDescriptorTableIsGrownBeforeTheWorkersStart) {
  // Grown once threads share it, the table costs a wait for every
  // processor at each doubling: it holds all the run may open before.
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  const unsigned long long needed =
      std::min<unsigned long long>(KeptHandlesFor(limit.rlim_cur) + 8, limit.rlim_cur);
  ReadAhead ahead(8);
  ahead.Follow(tmp_.Path(), "*.MAG");
  EXPECT_GE(DescriptorTableSize(), needed);
}

TEST(ExamineAheadTest, OnlyARegularFileIsOpenedAndNothingWaits) {
  test_support::TempDir tmp;
  tmp.Write("FILE", "bytes");
  tmp.MakeDir("DIR");
  ASSERT_EQ(mkfifo(tmp.Path("FIFO").c_str(), 0644), 0);
  ASSERT_EQ(symlink("FILE", tmp.Path("OWN").c_str()), 0);
  ASSERT_EQ(symlink("NOWHERE", tmp.Path("DANGLING").c_str()), 0);
  const int dir_fd = open(tmp.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(dir_fd, 0);
  const size_t before = OpenDescriptors().size();
  struct Case {
    const char* name;
    bool opened;
  };
  for (const Case& c : {Case{"FILE", true}, Case{"OWN", true}, Case{"DIR", false},
                        Case{"FIFO", false}, Case{"DANGLING", false}, Case{"MISSING", false}}) {
    AheadFile file;
    EXPECT_EQ(ExamineAhead(dir_fd, c.name, &file), c.opened) << c.name;
    if (c.opened) {
      EXPECT_EQ(file.head, "bytes") << c.name;
      close(file.fd);
    } else {
      EXPECT_EQ(file.fd, -1) << c.name;
    }
  }
  EXPECT_EQ(OpenDescriptors().size(), before);
  close(dir_fd);
}

TEST(FilesInFlightTest, TheVariableDecidesAndABadValueIsSaid) {
  struct Case {
    const char* value;
    unsigned processors;
    int in_flight;
    bool said;
  };
  for (const Case& c :
       {Case{nullptr, 8, 32, false}, Case{nullptr, 2, 4, false}, Case{nullptr, 1, 0, false},
        Case{"0", 8, 0, false}, Case{"16", 1, 16, false}, Case{"64", 8, 64, false},
        Case{"65", 8, 32, true}, Case{"-1", 8, 32, true}, Case{"many", 8, 32, true},
        Case{"", 8, 32, true}, Case{"4x", 8, 32, true}}) {
    std::string problem;
    const std::string shown = c.value ? c.value : "(unset)";
    EXPECT_EQ(FilesInFlightFromEnv(c.value, c.processors, &problem), c.in_flight) << shown;
    EXPECT_EQ(!problem.empty(), c.said) << shown << ": " << problem;
  }
}

// The host layer with files read ahead, or without.
class HostReadAheadTest : public ::testing::TestWithParam<const char*> {
 protected:
  HostReadAheadTest() {
    setenv("PIXO_READ_AHEAD", GetParam(), 1);
    host_.emplace();
  }
  ~HostReadAheadTest() override {
    host_.reset();
    unsetenv("PIXO_READ_AHEAD");
  }
  Dos& dos() { return host_->dos(); }
  std::optional<TempHostDos> host_;
};

// A file saved under a listed name after the read ahead opened it: the
// logic reads the file that was examined, whole, and an erase by identity
// then keeps the new one. Without reading ahead the open comes after the
// save and reads the new file.
TEST_P(HostReadAheadTest, AFileSavedUnderAListedNameIsReadAsTheFileExamined) {
  const bool ahead = std::string(GetParam()) != "0";
  const test_support::TempDir& tmp = host_->tmp();
  tmp.Write("c/A.MAG", "first");
  tmp.Write("c/B.MAG", std::string(10000, 'b'));
  DosSearchHit hit;
  ASSERT_EQ(dos().FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  while (dos().FindNext(&hit) == kDosOk) {
  }
  DosHandle h = -1;
  ASSERT_EQ(dos().OpenRead("C:\\A.MAG", &h), kDosOk);
  ASSERT_EQ(dos().Close(h), kDosOk);
  if (ahead) {
    ASSERT_TRUE(WaitUntilOpen(tmp.Path("c/B.MAG")));
  }
  tmp.Write("c/B.NEW", "saved meanwhile");
  ASSERT_EQ(rename(tmp.Path("c/B.NEW").c_str(), tmp.Path("c/B.MAG").c_str()), 0);
  ASSERT_EQ(dos().OpenRead("C:\\B.MAG", &h), kDosOk);
  std::string read;
  char buffer[4096];
  uint16_t done = 0;
  while (dos().Read(h, buffer, sizeof buffer, &done) == kDosOk && done > 0)
    read.append(buffer, done);
  EXPECT_EQ(read, ahead ? std::string(10000, 'b') : "saved meanwhile");
  DosFileIdentity id;
  ASSERT_EQ(dos().Identify(h, &id), kDosOk);
  ASSERT_EQ(dos().Close(h), kDosOk);
  EXPECT_EQ(dos().DeleteIfSame("C:\\B.MAG", id), ahead ? kDosChangedSinceRead : kDosOk);
  EXPECT_EQ(tmp.Exists("c/B.MAG"), ahead);
}

// A copy opens its source a second time: it reads through the descriptor
// the header read used, from the start, however much the first read took.
TEST_P(HostReadAheadTest, ASecondOpenOfAFileReadsItFromItsStart) {
  const test_support::TempDir& tmp = host_->tmp();
  std::string big;
  for (int k = 0; k < 30000; ++k) big += static_cast<char>('a' + k % 26);
  tmp.Write("c/A.MAG", "first");
  tmp.Write("c/B.MAG", big);
  DosSearchHit hit;
  ASSERT_EQ(dos().FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  DosHandle h = -1;
  ASSERT_EQ(dos().OpenRead("C:\\A.MAG", &h), kDosOk);
  ASSERT_EQ(dos().Close(h), kDosOk);
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(dos().OpenRead("C:\\B.MAG", &h), kDosOk);
    char header[128];
    uint16_t done = 0;
    ASSERT_EQ(dos().Read(h, header, sizeof header, &done), kDosOk);
    ASSERT_EQ(std::string(header, done), big.substr(0, 128));
    std::string rest;
    char buffer[16384];
    while (dos().Read(h, buffer, sizeof buffer, &done) == kDosOk && done > 0) {
      rest.append(buffer, done);
    }
    EXPECT_EQ(rest, big.substr(128)) << "round " << round;
    ASSERT_EQ(dos().Close(h), kDosOk);
  }
}

// Every descriptor goes with the layer.
TEST_P(HostReadAheadTest, NothingStaysOpenAfterTheLayerGoes) {
  const test_support::TempDir& tmp = host_->tmp();
  for (char c = 'A'; c <= 'Z'; ++c) tmp.Write(std::string("c/") + c + ".MAG", "picture");
  const size_t before = OpenDescriptors().size();
  DosSearchHit hit;
  ASSERT_EQ(dos().FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  DosHandle h = -1;
  ASSERT_EQ(dos().OpenRead("C:\\A.MAG", &h), kDosOk);
  ASSERT_EQ(dos().Close(h), kDosOk);
  ASSERT_EQ(dos().OpenRead("C:\\B.MAG", &h), kDosOk);
  ASSERT_EQ(dos().Close(h), kDosOk);
  if (std::string(GetParam()) != "0") {
    EXPECT_GT(OpenDescriptors().size(), before) << "B.MAG is kept, the files after it in flight";
  }
  host_.reset();
  EXPECT_EQ(OpenDescriptors().size(), before);
  host_.emplace();
}

// The free space a worker asked with a file serves that file's check
// only where the layer changed nothing since: 16 MiB written elsewhere
// after the next files were read ahead is in the next file's answer.
TEST_P(HostReadAheadTest, TheFreeSpaceOfAFileReadAheadSeesWhatTheLayerWroteSince) {
  const test_support::TempDir& tmp = host_->tmp();
  constexpr int kFiles = 24;
  constexpr int kWrittenBefore = 16;
  auto name = [](int k) { return "F" + std::to_string(10 + k) + ".MAG"; };
  for (int k = 0; k < kFiles; ++k) tmp.Write("c/" + name(k), "picture");
  tmp.MakeDir("c/OUT");
  DosSearchHit hit;
  ASSERT_EQ(dos().FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  int64_t last = 0;
  for (int k = 0; k < kFiles; ++k) {
    if (k == kWrittenBefore) {
      // The worker (one for eight files in flight) has asked with this
      // file once it opened the one after it.
      if (std::string(GetParam()) == "8") {
        ASSERT_TRUE(WaitUntilOpen(tmp.Path("c/" + name(k + 1))));
      }
      DosHandle out = -1;
      ASSERT_EQ(dos().Create("C:\\OUT\\BIG.DAT", &out), kDosOk);
      static const std::string block(32768, 'p');
      for (int i = 0; i < 512; ++i) {
        uint16_t done = 0;
        ASSERT_EQ(dos().Write(out, block.data(), 32768, &done), kDosOk);
      }
      ASSERT_EQ(dos().SyncFile(out), kDosOk);
      ASSERT_EQ(dos().Close(out), kDosOk);
    }
    DosHandle h = -1;
    ASSERT_EQ(dos().OpenRead("C:\\" + name(k), &h), kDosOk);
    const int64_t free_bytes = dos().DiskFree(kDriveC).real_bytes;
    ASSERT_GT(free_bytes, 0);
    if (k == kWrittenBefore) {
      EXPECT_NE(free_bytes, last) << "the write is not in the answer";
    }
    last = free_bytes;
    ASSERT_EQ(dos().Close(h), kDosOk);
  }
}

INSTANTIATE_TEST_SUITE_P(InFlight, HostReadAheadTest, ::testing::Values("0", "1", "8"),
                         [](const auto& info) { return std::string("ahead_") + info.param; });

}  // namespace
}  // namespace pixo
