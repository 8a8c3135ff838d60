// A copy's data on the host, where the kernel copies it: what the kernel
// answers on other file systems (a refusal, nothing, short counts, a
// failure) and a source that shrinks or grows while it is copied end the
// copy as the loop of reads and writes ends it.
#include "platform/host_copy_range.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "platform/dos.h"
#include "platform/temp_host_dos_test_maker.h"

namespace pixo {
namespace {

constexpr size_t kSourceSize = 100000;

// What the replaced call does, for the case that runs.
enum class Answer { kKernel, kRefuse, kFail, kNothing, kShort, kShrink, kGrow };
struct Fake {
  Answer answer = Answer::kKernel;
  int err = 0;
  int calls = 0;
  std::string source;  // the host path of the source
};
Fake fake;

ssize_t Kernel(int in, off_t* in_at, int out, size_t count) {
  return copy_file_range(in, in_at, out, nullptr, count, 0);
}

ssize_t FakeCopyRange(int in, off_t* in_at, int out, size_t count) {
  const bool first = fake.calls++ == 0;
  switch (fake.answer) {
    case Answer::kKernel:
      break;
    case Answer::kRefuse:
    case Answer::kFail:
      errno = fake.err;
      return -1;
    case Answer::kNothing:
      return 0;
    case Answer::kShort:
      count = std::min<size_t>(count, 1000);
      break;
    case Answer::kShrink:
      if (first && truncate(fake.source.c_str(), 20000) != 0) return -1;
      break;
    case Answer::kGrow:
      if (first) {
        FILE* f = std::fopen(fake.source.c_str(), "ab");
        if (f == nullptr) return -1;
        std::fputs(std::string(5000, 'g').c_str(), f);
        std::fclose(f);
      }
      break;
  }
  return Kernel(in, in_at, out, count);
}

class HostCopyRangeTest : public ::testing::Test {
 protected:
  HostCopyRangeTest() {
    for (size_t k = 0; k < bytes_.size(); ++k) bytes_[k] = static_cast<char>(k * 13 % 253);
    fake = Fake();
    fake.source = host_.tmp().Write("c/src.bin", bytes_);
    ReplaceCopyRangeForTest(FakeCopyRange);
  }
  ~HostCopyRangeTest() override { ReplaceCopyRangeForTest(nullptr); }

  // Copies C:\SRC.BIN to target whole, as a copy does.
  DosDataCopy Copy(const char* target) {
    Dos& d = host_.dos();
    DosHandle from = -1;
    DosHandle to = -1;
    EXPECT_EQ(d.OpenRead("C:\\SRC.BIN", &from), kDosOk);
    EXPECT_EQ(d.Create(target, &to), kDosOk);
    const DosDataCopy copy = d.CopyData(from, to, buffer_, sizeof buffer_);
    EXPECT_EQ(d.Close(from), kDosOk);
    EXPECT_EQ(d.Close(to), kDosOk);
    return copy;
  }

  std::string ReadAll(const char* path) {
    Dos& d = host_.dos();
    DosHandle h = -1;
    if (d.OpenRead(path, &h) != kDosOk) return "(missing)";
    std::string all;
    uint16_t done = 0;
    while (d.Read(h, buffer_, sizeof buffer_, &done) == kDosOk && done > 0)
      all.append(buffer_, done);
    EXPECT_EQ(d.Close(h), kDosOk);
    return all;
  }

  TempHostDos host_;
  std::string bytes_ = std::string(kSourceSize, '\0');
  char buffer_[16384];
};

TEST_F(HostCopyRangeTest, EveryAnswerOfTheKernelEndsAsTheLoopWould) {
  struct Case {
    const char* what;
    Answer answer;
    int err;
    size_t length;  // of the source's bytes at the end
    char growth;    // 'g' for the bytes a growing source gained
  };
  const Case cases[] = {
      {"the kernel copies", Answer::kKernel, 0, kSourceSize, 0},
      {"another file system", Answer::kRefuse, EXDEV, kSourceSize, 0},
      {"a file system without the call", Answer::kRefuse, EOPNOTSUPP, kSourceSize, 0},
      {"a call it does not take", Answer::kRefuse, EINVAL, kSourceSize, 0},
      {"a kernel without the call", Answer::kRefuse, ENOSYS, kSourceSize, 0},
      {"a failure", Answer::kFail, EIO, kSourceSize, 0},
      {"nothing copied", Answer::kNothing, 0, kSourceSize, 0},
      {"short counts", Answer::kShort, 0, kSourceSize, 0},
      {"a source that shrinks", Answer::kShrink, 0, 20000, 0},
      {"a source that grows", Answer::kGrow, 0, kSourceSize + 5000, 'g'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fake = Fake{c.answer, c.err, 0, host_.tmp().Write("c/src.bin", bytes_)};
    // A directory of its own: a refusal holds for a pair of directories.
    const std::string dir = "D:\\CASE" + std::to_string(&c - cases);
    ASSERT_EQ(host_.dos().MakeDir(dir), kDosOk);
    const std::string target = dir + "\\COPY.BIN";
    const DosDataCopy copy = Copy(target.c_str());
    EXPECT_GT(fake.calls, 0);
    EXPECT_EQ(copy.end, DosDataCopy::End::kComplete);
    EXPECT_EQ(copy.code, kDosOk);
    std::string expected = bytes_.substr(0, std::min(c.length, kSourceSize));
    if (c.growth) expected += std::string(c.length - kSourceSize, c.growth);
    EXPECT_EQ(copy.bytes, static_cast<int64_t>(expected.size()));
    EXPECT_EQ(ReadAll(target.c_str()), expected);
  }
}

// A refusal holds for the two directories: their next copies ask no more.
// A failure of one copy is no refusal: the next copy asks the kernel again.
TEST_F(HostCopyRangeTest, OnlyARefusalIsRememberedForTheDirectories) {
  fake.answer = Answer::kRefuse;
  fake.err = EXDEV;
  EXPECT_EQ(Copy("D:\\FIRST.BIN").end, DosDataCopy::End::kComplete);
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(Copy("D:\\SECOND.BIN").end, DosDataCopy::End::kComplete);
  EXPECT_EQ(fake.calls, 1);
  EXPECT_EQ(ReadAll("D:\\SECOND.BIN"), bytes_);
  // Another target directory is asked again.
  ASSERT_EQ(host_.dos().MakeDir("D:\\SUB"), kDosOk);
  EXPECT_EQ(Copy("D:\\SUB\\THIRD.BIN").end, DosDataCopy::End::kComplete);
  EXPECT_EQ(fake.calls, 2);

  fake.answer = Answer::kFail;
  fake.err = EIO;
  EXPECT_EQ(Copy("C:\\FOURTH.BIN").end, DosDataCopy::End::kComplete);
  EXPECT_EQ(Copy("C:\\FIFTH.BIN").end, DosDataCopy::End::kComplete);
  EXPECT_EQ(fake.calls, 4);
  EXPECT_EQ(ReadAll("C:\\FIFTH.BIN"), bytes_);
}

// The kernel takes the copy on from the source's position: the bytes read
// before it are not copied twice, and a count stops it where it must.
TEST_F(HostCopyRangeTest, TheKernelTakesOverWhereTheLoopStopped) {
  Dos& d = host_.dos();
  DosHandle from = -1;
  DosHandle to = -1;
  ASSERT_EQ(d.OpenRead("C:\\SRC.BIN", &from), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(d.Read(from, buffer_, 100, &done), kDosOk);
  ASSERT_EQ(d.Create("D:\\PART.BIN", &to), kDosOk);
  const DosDataCopy copy = d.CopyData(from, to, buffer_, sizeof buffer_, 60000);
  EXPECT_EQ(copy.end, DosDataCopy::End::kComplete);
  EXPECT_EQ(copy.bytes, 60000);
  EXPECT_EQ(fake.calls, 1);
  ASSERT_EQ(d.Read(from, buffer_, 10, &done), kDosOk);
  EXPECT_EQ(std::string(buffer_, done), bytes_.substr(60100, 10));
  ASSERT_EQ(d.Close(from), kDosOk);
  ASSERT_EQ(d.Close(to), kDosOk);
  EXPECT_EQ(ReadAll("D:\\PART.BIN"), bytes_.substr(100, 60000));
}

}  // namespace
}  // namespace pixo
