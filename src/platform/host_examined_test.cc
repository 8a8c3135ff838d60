// The host layer acts on what it examined: another process changes the
// host between two services (a shell run at exactly that moment), and the
// second service must not act on what now stands under the name.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/host_dos.h"
#include "platform/host_target.h"
#include "platform/temp_host_dos_test_maker.h"
#include "support/temp_dir.h"

namespace pixo {
namespace {

namespace fs = std::filesystem;

class HostExaminedTest : public testing::Test {
 protected:
  Dos& dos() { return host_.dos(); }

  // The second process: a shell command run in the temporary directory.
  void Meanwhile(const std::string& command) {
    const std::string line = "cd '" + tmp_.Path() + "' && " + command;
    ASSERT_EQ(std::system(line.c_str()), 0) << command;
  }

  // Opens path, reads it to its end and gives its identity, as a copy does.
  DosFileIdentity ReadWhole(std::string_view path, DosHandle* handle) {
    EXPECT_EQ(dos().OpenRead(path, handle), kDosOk) << path;
    char buffer[64];
    uint16_t done = 0;
    while (dos().Read(*handle, buffer, sizeof buffer, &done) == kDosOk && done > 0) {
    }
    DosFileIdentity id;
    EXPECT_EQ(dos().Identify(*handle, &id), kDosOk);
    return id;
  }

  static bool Root() { return geteuid() == 0; }

  TempHostDos host_;
  const test_support::TempDir& tmp_ = host_.tmp();
};

// What another process does between the read of a file and its erase, and
// what must be left of the file it put under the name.
struct EraseRace {
  const char* what;
  const char* meanwhile;
  const char* kept;  // the file that must still be there, and its bytes
  const char* bytes;
  int code;          // what the erase gives
  const char* gone;  // what it erased, if anything
};

TEST_F(HostExaminedTest, AnEraseTakesOnlyTheFileThatWasRead) {
  const EraseRace races[] = {
      // A sync tool renames its new version over the one being copied.
      {"replaced", "printf new > c/new/.sync && mv c/new/.sync c/new/CAT.MAG", "c/new/CAT.MAG",
       "new", kDosChangedSinceRead, nullptr},
      // The file is rewritten in place, longer.
      {"rewritten", "printf 'old and more' > c/new/CAT.MAG", "c/new/CAT.MAG", "old and more",
       kDosChangedSinceRead, nullptr},
      // The directory is swapped for a link to another directory holding a
      // file of the same name: the file of that name there stays. The
      // erase is made in the directory the file was read in, wherever it
      // went: the file read goes, unchanged, from there.
      {"directory swapped", "mv c/new c/gone && ln -s ../other c/new", "other/CAT.MAG", "private",
       kDosOk, "c/gone/CAT.MAG"},
  };
  for (const EraseRace& race : races) {
    SCOPED_TRACE(race.what);
    fs::remove_all(tmp_.Path("c/new"));
    fs::remove_all(tmp_.Path("c/gone"));
    tmp_.Write("c/new/CAT.MAG", "old");
    tmp_.Write("other/CAT.MAG", "private");
    DosHandle source;
    const DosFileIdentity read = ReadWhole("C:\\NEW\\CAT.MAG", &source);
    ASSERT_EQ(dos().Close(source), kDosOk);
    Meanwhile(race.meanwhile);
    EXPECT_EQ(dos().DeleteIfSame("C:\\NEW\\CAT.MAG", read), race.code);
    EXPECT_EQ(tmp_.Read(race.kept), race.bytes);
    if (race.gone) {
      EXPECT_FALSE(fs::exists(tmp_.Path(race.gone)));
    }
  }
  // Unchanged, it goes, and nothing of the erase is left beside it.
  fs::remove_all(tmp_.Path("c/new"));
  tmp_.Write("c/new/CAT.MAG", "old");
  DosHandle source;
  const DosFileIdentity read = ReadWhole("C:\\NEW\\CAT.MAG", &source);
  ASSERT_EQ(dos().Close(source), kDosOk);
  EXPECT_EQ(dos().DeleteIfSame("C:\\NEW\\CAT.MAG", read), kDosOk);
  EXPECT_TRUE(fs::is_empty(tmp_.Path("c/new")));
}

TEST_F(HostExaminedTest, TheShownFileIsTheOneDeletedNotTheOneSavedOverIt) {
  tmp_.Write("c/CAT.MAG", "shown");
  DosFileIdentity shown;
  ASSERT_EQ(dos().IdentifyEntry("C:\\CAT.MAG", &shown), kDosOk);
  // Another program saves CAT.MAG the way editors do: a new file renamed
  // over the name.
  Meanwhile("printf saved > c/.save && mv c/.save c/CAT.MAG");
  EXPECT_EQ(dos().DeleteIfSame("C:\\CAT.MAG", shown), kDosChangedSinceRead);
  EXPECT_EQ(tmp_.Read("c/CAT.MAG"), "saved");
  // A directory has an identity too, for the guard of the work directory.
  DosFileIdentity root;
  DosFileIdentity again;
  ASSERT_EQ(dos().IdentifyEntry("C:\\", &root), kDosOk);
  ASSERT_EQ(dos().IdentifyEntry("C:\\.", &again), kDosOk);
  EXPECT_TRUE(root.SameFileAs(again));
  EXPECT_FALSE(root.SameFileAs(shown));
}

// An author directory is looked at through the handle kept for the files
// filed into it; what another program does to it meanwhile is seen all the
// same.
TEST_F(HostExaminedTest, ADirectoryRenamedAwayGivesWayToTheOneNowUnderItsPath) {
  tmp_.Write("c/dst/Tama/img1.mag", "first");
  uint16_t attr = 0;
  // A lower-case host name: found by the listing, read through the handle
  // kept for the directory.
  ASSERT_EQ(dos().GetAttr("C:\\DST\\TAMA\\IMG1.MAG", &attr), kDosOk);
  Meanwhile("mv c/dst/Tama c/dst/Old && mkdir c/dst/Tama && printf new > c/dst/Tama/img2.mag");
  // The old one, now elsewhere, is hidden; the new one is not.
  const bool records =
      setxattr(tmp_.Path("c/dst/Old").c_str(), "user.DOSATTRIB", "0x16", 4, 0) == 0;
  if (records) {
    ASSERT_EQ(dos().GetAttr("C:\\DST\\TAMA", &attr), kDosOk);
    EXPECT_EQ(attr, kAttrDirectory);
  }
  ASSERT_EQ(dos().GetAttr("C:\\DST\\TAMA\\IMG2.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrArchive);
  DosHandle h = -1;
  ASSERT_EQ(dos().OpenRead("C:\\DST\\TAMA\\IMG2.MAG", &h), kDosOk);
  char bytes[8] = {};
  uint16_t done = 0;
  ASSERT_EQ(dos().Read(h, bytes, sizeof bytes, &done), kDosOk);
  EXPECT_EQ(std::string(bytes, done), "new");
  ASSERT_EQ(dos().Close(h), kDosOk);
}

TEST_F(HostExaminedTest, AnAuthorDirectorysRecordFromAnotherProgramIsRead) {
  // Records as Samba writes them for a Windows client, read through the
  // handle kept for the directory.
  const struct {
    const char* dir;
    const char* record;  // nullptr: none
    uint16_t attr;
  } cases[] = {
      {"PLAIN", nullptr, kAttrDirectory},
      {"HIDSYS", "0x16", kAttrDirectory | kAttrHidden | kAttrSystem},
      {"ARCHIVED", "0x30", kAttrDirectory | kAttrArchive},
  };
  for (const auto& c : cases) {
    const std::string path = tmp_.MakeDir(std::string("c/dst/") + c.dir);
    if (c.record && setxattr(path.c_str(), "user.DOSATTRIB", c.record, 4, 0) != 0) {
      GTEST_SKIP() << "no user extended attributes in the temporary base";
    }
  }
  for (const auto& c : cases) {
    uint16_t attr = 0;
    ASSERT_EQ(dos().GetAttr(std::string("C:\\DST\\") + c.dir, &attr), kDosOk) << c.dir;
    EXPECT_EQ(attr, c.attr) << c.dir;
    // The files filed into it are looked for through the same handle.
    EXPECT_EQ(dos().GetAttr(std::string("C:\\DST\\") + c.dir + "\\NONE.MAG", &attr),
              kDosFileNotFound);
  }
}

// While a copy's source is open, its attribute word is the file's that is
// read, whatever another program put under the name since (the copy gets
// the word of the bytes it holds); what pixo itself does to the name, or
// to the word, shows at once.
TEST_F(HostExaminedTest, AFileOpenForReadingHasTheAttributesOfTheFileRead) {
  tmp_.Write("c/CAT.MAG", "read");
  DosHandle source = -1;
  ReadWhole("C:\\CAT.MAG", &source);
  Meanwhile("printf saved > c/.save && chmod 444 c/.save && mv c/.save c/CAT.MAG");
  uint16_t attr = 0;
  ASSERT_EQ(dos().GetAttr("C:\\CAT.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrArchive);
  ASSERT_EQ(dos().SetAttr("C:\\CAT.MAG", kAttrArchive | kAttrHidden), kDosOk);
  ASSERT_EQ(dos().GetAttr("C:\\CAT.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrArchive | kAttrHidden);  // set through the name: what it holds now
  EXPECT_EQ(tmp_.Read("c/CAT.MAG"), "saved");
  // Erased and made again by pixo while the old file is still open.
  ASSERT_EQ(dos().SetAttr("C:\\CAT.MAG", kAttrArchive), kDosOk);
  ASSERT_EQ(dos().DeleteFile("C:\\CAT.MAG"), kDosOk);
  DosHandle made = -1;
  ASSERT_EQ(dos().Create("C:\\CAT.MAG", &made), kDosOk);
  ASSERT_EQ(dos().SetFileAttr(made, kAttrArchive | kAttrSystem), kDosOk);
  ASSERT_EQ(dos().Close(made), kDosOk);
  ASSERT_EQ(dos().GetAttr("C:\\CAT.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrArchive | kAttrSystem);
  EXPECT_EQ(dos().Close(source), kDosOk);
  // A word given through the handle that reads the file is its word.
  ASSERT_EQ(dos().Create("C:\\DOG.MAG", &made), kDosOk);
  ASSERT_EQ(dos().Close(made), kDosOk);
  ReadWhole("C:\\DOG.MAG", &source);
  ASSERT_EQ(dos().SetFileAttr(source, kAttrReadOnly), kDosOk);
  ASSERT_EQ(dos().GetAttr("C:\\DOG.MAG", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrReadOnly);
  EXPECT_EQ(dos().Close(source), kDosOk);
  ASSERT_EQ(dos().SetAttr("C:\\DOG.MAG", kAttrArchive), kDosOk);
}

// A SIGALRM that interrupts a blocking open instead of ending the test.
void Interrupted(int) {}

TEST_F(HostExaminedTest, AFifoPutUnderAListedNameIsRefusedNotWaitedFor) {
  tmp_.Write("c/CAT.MAG", "listed");
  DosSearchHit hit;
  ASSERT_EQ(dos().FindFirst("C:\\*.MAG", kMaskFiles, &hit), kDosOk);
  ASSERT_EQ(dos().GetAttr("C:\\CAT.MAG", &hit.attr), kDosOk);
  Meanwhile("rm c/CAT.MAG && mkfifo c/CAT.MAG");
  struct sigaction quiet {};
  quiet.sa_handler = Interrupted;  // no SA_RESTART: a blocked open returns
  struct sigaction saved {};
  sigaction(SIGALRM, &quiet, &saved);
  alarm(5);
  DosHandle h = -1;
  int code = dos().OpenRead("C:\\CAT.MAG", &h);
  char byte;
  uint16_t done = 0;
  if (code == kDosOk) code = dos().Read(h, &byte, 1, &done);
  const unsigned left = alarm(0);
  sigaction(SIGALRM, &saved, nullptr);
  EXPECT_GT(left, 0u) << "the open waited for a writer";
  EXPECT_EQ(code, kDosAccessDenied);
  if (h >= 0) dos().Close(h);
}

TEST_F(HostExaminedTest, CreateNeverEmptiesTheTargetOfAPlantedLink) {
  tmp_.Write("precious", "keep me");
  Meanwhile("ln -s ../precious c/PIXO.DEB");
  DosHandle h = -1;
  EXPECT_EQ(dos().Create("C:\\PIXO.DEB", &h), kDosFileExists);
  EXPECT_EQ(tmp_.Read("precious"), "keep me");
}

// Another user replaces an author directory, etc, or a directory on the
// way to them with a link to a directory of root's: nothing is made there.
TEST_F(HostExaminedTest, NothingIsWrittenWhereALinkWasPutInTheWay) {
  const struct {
    const char* what;
    const char* meanwhile;
  } swaps[] = {
      {"author directory", "mv d/sorted/TAMA d/old && ln -s ../../private d/sorted/TAMA"},
      {"a directory on the way",
       "mv d/sorted d/old && mkdir private/TAMA && ln -s ../private d/sorted"},
  };
  for (const auto& swap : swaps) {
    SCOPED_TRACE(swap.what);
    fs::remove_all(tmp_.Path("d"));
    fs::remove_all(tmp_.Path("private"));
    tmp_.MakeDir("d/sorted/TAMA");
    tmp_.MakeDir("private");
    tmp_.Write("private/OLD.MAG", "root's");
    uint16_t attr = 0;
    ASSERT_EQ(dos().GetAttr("D:\\SORTED\\TAMA", &attr), kDosOk);
    Meanwhile(swap.meanwhile);
    DosHandle h = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(dos().Create("D:\\SORTED\\TAMA\\CAT.MAG", &h), kDosFileExists);
    EXPECT_EQ(dos().Create("D:\\SORTED\\TAMA\\OLD.MAG", &h), kDosFileExists);
    EXPECT_NE(dos().MakeDir("D:\\SORTED\\TAMA\\SUB"), kDosOk);
    // Said once for the directory, however many names are tried there.
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said.find("D:\\SORTED\\TAMA ("), &swap == swaps ? 6 : std::string::npos) << said;
    EXPECT_EQ(said.find("is reached through a symbolic link"), said.rfind("is reached")) << said;
    for (const auto& e : fs::recursive_directory_iterator(tmp_.Path("private"))) {
      EXPECT_EQ(e.path().filename(), e.is_directory() ? "TAMA" : "OLD.MAG") << e.path();
    }
    EXPECT_EQ(tmp_.Read("private/OLD.MAG"), "root's");
  }
}

TEST_F(HostExaminedTest, ADirectoryMadeByAnotherRunMeanwhileIsThere) {
  tmp_.MakeDir("d/sorted");
  uint16_t attr = 0;
  ASSERT_EQ(dos().GetAttr("D:\\SORTED\\TAMA", &attr), kDosFileNotFound);
  Meanwhile("mkdir d/sorted/TAMA");
  EXPECT_EQ(dos().MakeDir("D:\\SORTED\\TAMA"), kDosAccessDenied);
  EXPECT_EQ(dos().GetAttr("D:\\SORTED\\TAMA", &attr), kDosOk);
  EXPECT_EQ(attr, kAttrDirectory);
  DosHandle h = -1;
  ASSERT_EQ(dos().Create("D:\\SORTED\\TAMA\\CAT.MAG", &h), kDosOk);
  EXPECT_EQ(dos().Close(h), kDosOk);
  EXPECT_TRUE(tmp_.Exists("d/sorted/TAMA/CAT.MAG"));
}

TEST_F(HostExaminedTest, ALinkOfAnotherOwnerIsNotFollowedToItsTarget) {
  if (!Root()) GTEST_SKIP() << "needs root to give the link and its target two owners";
  tmp_.Write("secret", "root only");
  ASSERT_EQ(chmod(tmp_.Path("secret").c_str(), 0640), 0);
  Meanwhile("ln -s ../secret c/UPLOAD.MAG && ln -s ../secret c/OWN.MAG");
  // The upload is another user's link to a root-only file.
  ASSERT_EQ(lchown(tmp_.Path("c/UPLOAD.MAG").c_str(), 4242, 4242), 0);
  DosHandle h = -1;
  int code = dos().OpenRead("C:\\UPLOAD.MAG", &h);
  char bytes[16];
  uint16_t done = 0;
  if (code == kDosOk) code = dos().Read(h, bytes, sizeof bytes, &done);
  EXPECT_EQ(code, kDosAccessDenied);
  EXPECT_EQ(done, 0);
  if (h >= 0) dos().Close(h);
  // The running user's own link is followed.
  ASSERT_EQ(dos().OpenRead("C:\\OWN.MAG", &h), kDosOk);
  EXPECT_EQ(dos().Read(h, bytes, sizeof bytes, &done), kDosOk);
  EXPECT_EQ(std::string(bytes, done), "root only");
  dos().Close(h);
}

int NoRename(int, const char*, const char*) {
  errno = EINVAL;
  return -1;
}
int NoLink(int, const char*, const char*) {
  errno = EPERM;
  return -1;
}
int NoUnnamed(int, mode_t) {
  errno = EOPNOTSUPP;
  return -1;
}

// As on FAT and exFAT through FUSE: neither a no-replace rename nor a hard
// link; a new file is placed all the same, and never over an entry.
TEST_F(HostExaminedTest, ANewFileIsPlacedWhereNoReplaceRenamesAndLinksAreMissing) {
  PlacingCalls& calls = PlacingCallsForTest();
  const PlacingCalls saved = calls;
  calls.rename_noreplace = NoRename;
  calls.link = NoLink;
  calls.open_unnamed = NoUnnamed;
  DosHandle h = -1;
  ASSERT_EQ(dos().Create("C:\\NEW.MAG", &h), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(dos().Write(h, "bytes", 5, &done), kDosOk);
  EXPECT_EQ(dos().Close(h), kDosOk);
  EXPECT_EQ(tmp_.Read("c/NEW.MAG"), "bytes");
  ASSERT_EQ(dos().Create("C:\\LATE.MAG", &h), kDosOk);
  Meanwhile("printf other > c/LATE.MAG");
  EXPECT_EQ(dos().Close(h), kDosFileExists);
  EXPECT_EQ(tmp_.Read("c/LATE.MAG"), "other");
  calls = saved;
  EXPECT_EQ(fs::directory_iterator(tmp_.Path("c")) == fs::directory_iterator(), false);
  for (const auto& e : fs::directory_iterator(tmp_.Path("c"))) {
    EXPECT_FALSE(IsPendingTargetName(e.path().filename().string())) << e.path();
  }
}

int NoHardLink(int, int, const char*) {
  errno = EPERM;
  return -1;
}

// Copies C:\SRC.MAG to target as a copy does: read whole, then its time.
int CopySource(Dos& dos, std::string_view target) {
  DosHandle source = -1;
  DosHandle copy = -1;
  EXPECT_EQ(dos.OpenRead("C:\\SRC.MAG", &source), kDosOk);
  EXPECT_EQ(dos.Create(target, &copy), kDosOk);
  char buffer[64];
  uint16_t got = 0;
  uint16_t put = 0;
  while (dos.Read(source, buffer, sizeof buffer, &got) == kDosOk && got > 0) {
    EXPECT_EQ(dos.Write(copy, buffer, got, &put), kDosOk);
  }
  uint32_t date_time = 0;
  EXPECT_EQ(dos.GetFileTime(source, &date_time), kDosOk);
  EXPECT_EQ(dos.SetFileTime(copy, date_time), kDosOk);
  const int code = dos.Close(copy);
  EXPECT_EQ(dos.Close(source), kDosOk);
  return code;
}

// A file being written has no name at all: neither DOS nor the host lists
// anything of it until its close gives it its own.
TEST_F(HostExaminedTest, ANewFileShowsUnderNoNameUntilItIsClosed) {
  DosHandle h = -1;
  ASSERT_EQ(dos().Create("C:\\NEW.MAG", &h), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(dos().Write(h, "bytes", 5, &done), kDosOk);
  EXPECT_TRUE(fs::is_empty(tmp_.Path("c")));
  EXPECT_EQ(dos().Close(h), kDosOk);
  EXPECT_EQ(tmp_.Read("c/NEW.MAG"), "bytes");
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.Path("c")), fs::directory_iterator()), 1);
}

// A file system that makes files with no name but keeps no hard links: the
// finished copy is written out under a temporary name and placed as one,
// with its bytes, time and mode; nothing else is left, and the next file
// there takes the named road at once.
TEST_F(HostExaminedTest, AFileWithNoNameThatCannotBeLinkedIsPlacedAllTheSame) {
  PlacingCalls& calls = PlacingCallsForTest();
  const PlacingCalls saved = calls;
  calls.link_unnamed = NoHardLink;
  const std::string source = tmp_.Write("c/SRC.MAG", "the source's bytes");
  test_support::SetModificationTime(source, 946814401);  // an odd second
  ASSERT_EQ(chmod(source.c_str(), 0640), 0);
  ASSERT_EQ(dos().MakeDir("C:\\SUB"), kDosOk);
  EXPECT_EQ(CopySource(dos(), "C:\\SUB\\ONE.MAG"), kDosOk);
  EXPECT_EQ(CopySource(dos(), "C:\\SUB\\TWO.MAG"), kDosOk);
  calls = saved;
  for (const char* leaf : {"c/SUB/ONE.MAG", "c/SUB/TWO.MAG"}) {
    SCOPED_TRACE(leaf);
    EXPECT_EQ(tmp_.Read(leaf), "the source's bytes");
    struct stat st;
    ASSERT_EQ(stat(tmp_.Path(leaf).c_str(), &st), 0);
    EXPECT_EQ(st.st_mtime, 946814401);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp_.Path("c/SUB")), fs::directory_iterator()), 2);
}

// A second mount of the same files: the "copy" that stays in the
// destination is the source itself, whatever the volume numbers say; a
// real copy beside it is proven apart.
TEST_F(HostExaminedTest, ASecondMountOfTheSourceIsNoCopyOfIt) {
  if (!Root() || access("/dev/fuse", R_OK | W_OK) != 0) GTEST_SKIP() << "needs root and FUSE";
  const struct {
    const char* what;
    const char* mount;
  } mounts[] = {
      {"bind mount", "mount --bind c/pics d/view"},
      {"bindfs", "bindfs c/pics d/view"},
  };
  for (const auto& m : mounts) {
    SCOPED_TRACE(m.what);
    tmp_.Write("c/pics/CAT.MAG", "the only copy");
    tmp_.Write("d/copy/CAT.MAG", "the only copy");
    tmp_.MakeDir("d/view");
    if (std::system(("cd '" + tmp_.Path() + "' && " + m.mount + " 2>/dev/null").c_str()) != 0) {
      ADD_FAILURE() << "cannot mount: " << m.mount;
      continue;
    }
    DosHandle source = -1;
    DosHandle seen = -1;
    DosHandle copy = -1;
    ASSERT_EQ(dos().OpenRead("C:\\PICS\\CAT.MAG", &source), kDosOk);
    ASSERT_EQ(dos().OpenRead("D:\\VIEW\\CAT.MAG", &seen), kDosOk);
    ASSERT_EQ(dos().OpenRead("D:\\COPY\\CAT.MAG", &copy), kDosOk);
    EXPECT_FALSE(dos().ProvenApart(seen, source));
    EXPECT_TRUE(dos().ProvenApart(copy, source));
    dos().Close(source);
    dos().Close(seen);
    dos().Close(copy);
    // Lazily: the run keeps the directories it worked in open.
    Meanwhile("umount -l d/view");
    EXPECT_EQ(tmp_.Read("c/pics/CAT.MAG"), "the only copy");
    for (const auto& e : fs::directory_iterator(tmp_.Path("c/pics"))) {
      EXPECT_EQ(e.path().filename(), "CAT.MAG") << "a marker was left";
    }
  }
}

TEST_F(HostExaminedTest, TheWorkDirectoryIsTheOwnersAlone) {
  tmp_.MakeDir("c/tmp");
  ASSERT_EQ(dos().MakeDir("C:\\TMP\\$PIXO$"), kDosOk);
  dos().NoteWorkDir("C:\\TMP\\$PIXO$");
  struct stat st;
  ASSERT_EQ(stat(tmp_.Path("c/tmp/$PIXO$").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace pixo
