#include "platform/host_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/host_attr.h"
#include "support/temp_dir.h"
#include "testing/local_time.h"

namespace pixo {
namespace {

using pixo_testing::LocalTime;

class HostFilesTest : public ::testing::Test {
 protected:
  // A source file of that mode and modification time, open for reading.
  int OpenSource(mode_t mode, timespec mtime) {
    std::string path = dir_ + "/source";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, "abc", 3), 3);
    timespec times[2] = {mtime, mtime};
    EXPECT_EQ(futimens(fd, times), 0);
    EXPECT_EQ(fchmod(fd, mode), 0);
    close(fd);
    return files_.AddRead(open(path.c_str(), O_RDONLY), path, "SOURCE");
  }

  // A new file made as the host layer makes a copy's target.
  int CreateTarget(const std::string& name) {
    std::string path = dir_ + "/" + name;
    CopySource source;
    bool copy = files_.FindCopySource(&source);
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, copy ? 0600 : 0666);
    EXPECT_GE(fd, 0);
    return files_.AddCreated(fd, path, copy ? &source : nullptr);
  }

  struct stat StatOf(const std::string& name) {
    struct stat st = {};
    EXPECT_EQ(stat((dir_ + "/" + name).c_str(), &st), 0);
    return st;
  }

  // Writes a few bytes to the target, sets the source's own date-time on
  // it as a copy does, and closes both.
  void CopyAndClose(int source, int target, bool write_after_time = false) {
    uint16_t done = 0;
    ASSERT_EQ(files_.Write(target, "abc", 3, &done), 0);
    uint32_t date_time = 0;
    ASSERT_EQ(files_.GetTime(source, &date_time), 0);
    ASSERT_EQ(files_.SetTime(target, date_time), 0);
    if (write_after_time) {
      ASSERT_EQ(files_.Write(target, "d", 1, &done), 0);
    }
    ASSERT_EQ(files_.Close(source), 0);
    ASSERT_EQ(files_.Close(target), 0);
  }

  test_support::TempDir tmp_;
  std::string dir_ = tmp_.Path();
  HostFiles files_;
};

TEST_F(HostFilesTest, ACopyGetsItsSourcesExactTime) {
  struct Case {
    const char* what;
    timespec mtime;
  };
  const Case cases[] = {
      {"an odd second and a fraction", {LocalTime(2001, 2, 3, 4, 5, 7), 900000001}},
      {"before 1980", {LocalTime(1975, 6, 7, 8, 9, 10), 123456789}},
      {"after 2107", {LocalTime(2110, 1, 2, 3, 4, 5), 5}},
  };
  for (const Case& c : cases) {
    int source = OpenSource(0644, c.mtime);
    int target = CreateTarget("target");
    CopyAndClose(source, target, /*write_after_time=*/true);
    struct stat st = StatOf("target");
    EXPECT_EQ(st.st_mtim.tv_sec, c.mtime.tv_sec) << c.what;
    EXPECT_EQ(st.st_mtim.tv_nsec, c.mtime.tv_nsec) << c.what;
    EXPECT_EQ(PackDosTime(st.st_mtime), PackDosTime(c.mtime.tv_sec)) << c.what;
    unlink((dir_ + "/target").c_str());
  }
}

TEST_F(HostFilesTest, AnotherDateTimeIsSetAsTheDosValueSays) {
  int source = OpenSource(0644, {LocalTime(2001, 2, 3, 4, 5, 7), 900000001});
  int target = CreateTarget("target");
  uint32_t other = PackDosTime(LocalTime(1999, 12, 31, 23, 58, 0));
  ASSERT_EQ(files_.SetTime(target, other), 0);
  ASSERT_EQ(files_.Close(target), 0);
  ASSERT_EQ(files_.Close(source), 0);
  struct stat st = StatOf("target");
  EXPECT_EQ(st.st_mtim.tv_sec, LocalTime(1999, 12, 31, 23, 58, 0));
  EXPECT_EQ(st.st_mtim.tv_nsec, 0);
}

// All but the owner's write bit, which is the DOS read-only bit: a copy
// given no attribute word is writable, as a new file is.
// The same for a new file, made with no name (and, where the umask leaves
// them whole, with those bits already), whatever the umask.
TEST_F(HostFilesTest, ACopyTakesItsSourcesPermissionBits) {
  const mode_t umask_was = umask(022);
  for (mode_t mode : {0600, 0640, 0755, 0444, 0666}) {
    int source = OpenSource(mode, {LocalTime(2001, 2, 3, 4, 5, 6), 0});
    int target = CreateTarget("target");
    CopyAndClose(source, target);
    EXPECT_EQ(StatOf("target").st_mode & 07777, mode | S_IWUSR) << std::oct << mode;
    chmod((dir_ + "/target").c_str(), 0600);
    unlink((dir_ + "/target").c_str());
  }
  for (mode_t mask : {022, 077, 0}) {
    umask(mask);
    HostFiles files;  // the umask is the process's from its start
    for (mode_t mode : {0600, 0640, 0755, 0444, 0666}) {
      const std::string path = dir_ + "/source";
      ASSERT_EQ(chmod(path.c_str(), mode), 0);
      const int source = files.AddRead(open(path.c_str(), O_RDONLY), path, "SOURCE");
      CopySource copied;
      ASSERT_TRUE(files.FindCopySource(&copied));
      PendingTarget pending;
      pending.dir = dir_;
      pending.dir_fd = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      pending.final_leaf = "new";
      const int target = files.CreatePending(pending, 0600, &copied);
      ASSERT_GE(target, 0);
      uint16_t done = 0;
      ASSERT_EQ(files.Write(target, "abc", 3, &done), kDosOk);
      ASSERT_EQ(files.Close(source), kDosOk);
      ASSERT_EQ(files.Close(target), kDosOk);
      EXPECT_EQ(StatOf("new").st_mode & 07777, mode | S_IWUSR)
          << std::oct << mode << " under the umask " << mask;
      unlink((dir_ + "/new").c_str());
    }
  }
  umask(umask_was);
}

TEST_F(HostFilesTest, AnUnfinishedCopyOfAReadOnlySourceStaysRemovable) {
  int source = OpenSource(0444, {LocalTime(2001, 2, 3, 4, 5, 6), 0});
  int target = CreateTarget("target");
  ASSERT_EQ(files_.Close(target), 0);  // no date-time: the copy broke off
  ASSERT_EQ(files_.Close(source), 0);
  EXPECT_EQ(StatOf("target").st_mode & 07777, 0644u);
}

TEST_F(HostFilesTest, TheSourceIsTheNewestFileOpenForReading) {
  CopySource found;
  EXPECT_FALSE(files_.FindCopySource(&found));
  std::string other = dir_ + "/other";
  close(open(other.c_str(), O_RDWR | O_CREAT, 0600));
  int first = files_.AddRead(open(other.c_str(), O_RDONLY), other, "OTHER");
  int source = OpenSource(0640, {LocalTime(2001, 2, 3, 4, 5, 6), 0});
  int made = CreateTarget("made");  // open for writing: never a source
  ASSERT_TRUE(files_.FindCopySource(&found));
  EXPECT_EQ(found.short_name, "SOURCE");
  EXPECT_EQ(found.host_path, dir_ + "/source");
  EXPECT_EQ(found.st.st_mode & 07777, 0640u);
  ASSERT_EQ(files_.Close(source), 0);
  ASSERT_TRUE(files_.FindCopySource(&found));
  EXPECT_EQ(found.short_name, "OTHER");
  ASSERT_EQ(files_.Close(first), 0);
  EXPECT_FALSE(files_.FindCopySource(&found));
  ASSERT_EQ(files_.Close(made), 0);
}

// A read short of what was asked at the size the descriptor showed found
// the end: the next read is answered without a call, so bytes added after
// it are not read (as if added just after the file was read). Short of
// that size, a read is no end, and the next one goes on.
TEST_F(HostFilesTest, AReadThatFoundTheEndAtTheKnownSizeEndsTheFile) {
  const std::string path = dir_ + "/grows";
  struct Case {
    off_t known_size;  // what the descriptor showed
    size_t second;     // what the read after the added bytes gives
  };
  for (const Case& c : {Case{100, 0}, Case{150, 50}}) {
    SCOPED_TRACE(c.known_size);
    int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(out, std::string(100, 'a').data(), 100), 100);
    struct stat st;
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(fstat(fd, &st), 0);
    st.st_size = c.known_size;
    const int handle = files_.AddRead(fd, path, "GROWS", &st);
    char buffer[512];
    uint16_t done = 0;
    ASSERT_EQ(files_.Read(handle, buffer, sizeof buffer, &done), kDosOk);
    EXPECT_EQ(done, 100);
    ASSERT_EQ(write(out, std::string(50, 'b').data(), 50), 50);
    close(out);
    ASSERT_EQ(files_.Read(handle, buffer, sizeof buffer, &done), kDosOk);
    EXPECT_EQ(done, c.second);
    ASSERT_EQ(files_.Close(handle), kDosOk);
  }
}

// A file opened again right after it was read (a copy's source after its
// header) is served by the descriptor its header was read through, from
// its start, while what is known of the name shows that file unchanged:
// the copy is of the file examined, even where another program took its
// name away meanwhile. A file put under the name since, or one pixo wrote
// meanwhile, is opened and looked at afresh.
TEST_F(HostFilesTest, AFileOpenedAgainIsReadThroughTheDescriptorItWasReadThrough) {
  const std::string path = dir_ + "/kept";
  auto write_file = [](const std::string& to, const std::string& bytes) {
    int fd = open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
  };
  enum class Then { kRemovedOutside, kReplaced, kWrittenByPixo };
  struct Case {
    Then then;
    std::string read;
  };
  for (const Case& c :
       {Case{Then::kRemovedOutside, "examined file"}, Case{Then::kReplaced, "replaced"},
        Case{Then::kWrittenByPixo, "WRITTENd file"}}) {
    SCOPED_TRACE(c.read);
    write_file(path, "examined file");
    struct stat known;
    const int fd = open(path.c_str(), O_RDONLY);
    ASSERT_EQ(fstat(fd, &known), 0);
    const int header = files_.AddRead(fd, path, "KEPT", &known);
    char buffer[64];
    uint16_t done = 0;
    ASSERT_EQ(files_.Read(header, buffer, 4, &done), kDosOk);
    ASSERT_EQ(files_.Close(header), kDosOk);
    if (c.then == Then::kRemovedOutside) {
      ASSERT_EQ(unlink(path.c_str()), 0);
    } else if (c.then == Then::kReplaced) {
      write_file(path + ".new", "replaced");
      ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
      ASSERT_EQ(stat(path.c_str(), &known), 0);  // what a fresh look shows
    } else {
      const int writer = files_.AddCreated(open(path.c_str(), O_RDWR), path, nullptr);
      ASSERT_EQ(files_.Write(writer, "WRITTEN", 7, &done), kDosOk);
      ASSERT_EQ(files_.Close(writer), kDosOk);
    }
    const int copy = files_.AddRead(-1, path, "KEPT", &known);
    std::string got;
    while (files_.Read(copy, buffer, sizeof buffer, &done) == kDosOk && done > 0) {
      got.append(buffer, done);
    }
    EXPECT_EQ(got, c.read);
    if (c.then == Then::kWrittenByPixo) {
      DosFileIdentity identity;
      ASSERT_EQ(files_.Identify(copy, &identity), kDosOk);
      EXPECT_EQ(identity.change, ChangeStampOf(StatOf("kept")));
    }
    ASSERT_EQ(files_.Close(copy), kDosOk);
  }
}

// A file read ahead: what was read of it already is served as it was
// read, the rest by position, so that the descriptor can serve the next
// handle of the file from its start again.
TEST_F(HostFilesTest, AFileReadAheadIsReadFromItsFirstBytesThenByPosition) {
  const std::string path = dir_ + "/ahead";
  std::string bytes;
  for (int k = 0; k < 3000; ++k) bytes += static_cast<char>('a' + k % 26);
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  AheadFile file;
  file.fd = open(path.c_str(), O_RDONLY);
  ASSERT_EQ(fstat(file.fd, &file.st), 0);
  file.head = bytes.substr(0, 100);
  auto read_all = [&](int handle, uint16_t step) {
    std::string got;
    char buffer[512];
    uint16_t done = 0;
    while (files_.Read(handle, buffer, step, &done) == kDosOk && done > 0) got.append(buffer, done);
    return got;
  };
  for (uint16_t step : {uint16_t{7}, uint16_t{128}, uint16_t{512}}) {
    const int handle = files_.AddAhead(std::move(file), path, "AHEAD");
    int32_t size = 0;
    ASSERT_EQ(files_.Size(handle, &size), kDosOk);
    EXPECT_EQ(size, 3000);
    EXPECT_EQ(read_all(handle, step), bytes) << "reads of " << step;
    ASSERT_TRUE(files_.Release(handle, &file));
    EXPECT_EQ(file.head, bytes.substr(0, 100));
  }
  // Bytes read ahead of a file that pixo then writes are not its own any
  // more: the handle reads what the file holds.
  const int handle = files_.AddAhead(std::move(file), path, "AHEAD");
  const int writer = files_.AddCreated(open(path.c_str(), O_RDWR), path, nullptr);
  uint16_t done = 0;
  ASSERT_EQ(files_.Write(writer, "WRITTEN", 7, &done), kDosOk);
  ASSERT_EQ(files_.Close(writer), kDosOk);
  EXPECT_EQ(read_all(handle, 64).substr(0, 7), "WRITTEN");
  // Nor is it given back to be kept: Close closes it.
  AheadFile kept;
  EXPECT_FALSE(files_.Release(handle, &kept));
  EXPECT_EQ(files_.Close(handle), kDosOk);
  // A handle of any other kind is never given back.
  const int other = OpenSource(0644, timespec{1000000000, 0});
  EXPECT_FALSE(files_.Release(other, &kept));
  EXPECT_EQ(files_.Close(other), kDosOk);
}

}  // namespace
}  // namespace pixo
