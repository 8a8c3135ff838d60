/*
 * Lays an OverlayDos over a MemoryDos and checks both sides: what a run changes must read back
 * through the view, while the lower DOS keeps its old state outside the work directory, where
 * writes go through for real. Several tests take a snapshot of the lower drives before the view is
 * made and compare it at the end. The view is a local of its test and refers to a lower DOS that
 * is declared earlier and so outlives it. The later tests turn to shared bytes, where a copied
 * file holds nothing in memory until one of its blocks differs, and to taking the dry-run switch
 * off the command line.
 */
#include "platform/overlay_dos.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "testing/search_names.h"

namespace pixo {
namespace {

// Everything a drive of the lower layer holds, one line per entry: path,
// attribute word, date-time and bytes. Equal snapshots: nothing changed.
std::string Snapshot(MemoryDos& dos, const std::string& dir) {
  std::string out;
  for (const std::string& name : dos.ListDir(dir)) {
    // A root already ends in a backslash, so "A:\" gives "A:\NEW" while "D:\PICS" needs a
    // separator before the name.
    std::string path = dir.back() == '\\' ? dir + name : dir + "\\" + name;
    out += path + " " + std::to_string(dos.AttrOf(path)) + " " +
           std::to_string(dos.DateTimeOf(path)) + " [" + dos.Contents(path) + "]\n";
    // A directory's entries follow its own line, so a change at any depth alters the text.
    if (dos.IsDir(path)) out += Snapshot(dos, path);
  }
  return out;
}

// Makes or replaces a file with a single Write. The size passes through uint16_t, so bytes must
// not exceed 65535; the largest file written here has 40000. The code returned is that of Create
// when it fails, else that of Close.
int WriteFile(Dos& dos, std::string_view path, std::string_view bytes) {
  DosHandle h = -1;
  int code = dos.Create(path, &h);
  if (code != kDosOk) return code;
  uint16_t done = 0;
  dos.Write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), &done);
  return dos.Close(h);
}

// Reads a whole file in blocks of 64 bytes. A failed open gives "<missing>", which keeps an absent
// file apart from an empty one.
std::string ReadFile(Dos& dos, std::string_view path) {
  DosHandle h = -1;
  if (dos.OpenRead(path, &h) != kDosOk) return "<missing>";
  std::string bytes;
  char buffer[64];
  uint16_t done = 0;
  // A read that succeeds with no bytes is the end of the file: 40000 bytes take 625 full blocks
  // and then one empty read.
  while (dos.Read(h, buffer, sizeof buffer, &done) == kDosOk && done > 0)
    bytes.append(buffer, done);
  dos.Close(h);
  return bytes;
}

// The lower DOS is built here, but each test makes its own view, after any further files it wants
// below have been added.
class OverlayDosTest : public ::testing::Test {
 protected:
  OverlayDosTest() {
    lower_.AddDrive('A');
    // A set amount of free space, so that the free-space test can calculate with exact figures.
    lower_.AddDrive('D', 1000000);
    // The view derives its work directory from this variable; here it becomes C:\TMP\$PIXO$.
    lower_.SetEnv("TMP", "C:\\TMP");
    lower_.AddDir("C:\\TMP");
    lower_.AddFile("A:\\NEW\\CAT.MAG", "cat", kAttrArchive, 0x11112222);
    lower_.AddFile("A:\\NEW\\DOG.MAG", "dog");
    lower_.AddFile("A:\\NEW\\RO.MAG", "ro", kAttrArchive | kAttrReadOnly);
    lower_.AddDir("D:\\PICS");
    // Relative names in the tests, such as CAT.MAG, are therefore looked up in A:\NEW.
    lower_.SetCurrentDir("A:\\NEW");
  }

  std::string LowerSnapshot() {
    // These are the drives the fixture fills; a test that touched another drive would have to add
    // it here.
    return Snapshot(lower_, "A:\\") + Snapshot(lower_, "C:\\") + Snapshot(lower_, "D:\\");
  }

  MemoryDos lower_;
};

TEST_F(OverlayDosTest, WhatTheRunMakesIsSeenThroughTheViewAndNotBelowIt) {
  std::string before = LowerSnapshot();
  OverlayDos view(lower_);
  // The mixed case is deliberate: the search below must list the directory as TAMA, and paths in
  // either case must reach it.
  ASSERT_EQ(view.MakeDir("D:\\PICS\\Tama"), kDosOk);
  DosHandle h = -1;
  ASSERT_EQ(view.Create("D:\\PICS\\TAMA\\CAT.MAG", &h), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(view.Write(h, "abc", 3, &done), kDosOk);
  // Set through the handle while the file is still open; the search below must still find this
  // time after Close.
  ASSERT_EQ(view.SetFileTime(h, 0x11112222), kDosOk);
  ASSERT_EQ(view.Close(h), kDosOk);
  ASSERT_EQ(view.SetAttr("D:\\PICS\\TAMA\\CAT.MAG", 0x21), kDosOk);

  uint16_t attr = 0;
  EXPECT_EQ(view.GetAttr("d:\\pics\\tama\\cat.mag", &attr), kDosOk);
  EXPECT_EQ(attr, 0x21);
  EXPECT_EQ(ReadFile(view, "D:\\PICS\\TAMA\\CAT.MAG"), "abc");
  EXPECT_EQ(SearchNames(view, "D:\\PICS\\*.*", kMaskDirectories), std::vector<std::string>{"TAMA"});
  DosSearchHit hit;
  ASSERT_EQ(view.FindFirst("D:\\PICS\\TAMA\\*.MAG", kMaskFiles, &hit), kDosOk);
  EXPECT_EQ(hit.name, "CAT.MAG");
  EXPECT_EQ(hit.size, 3);
  EXPECT_EQ(hit.date_time, 0x11112222u);
  // The same name again is taken: a second copy must go elsewhere.
  EXPECT_EQ(view.MakeDir("D:\\PICS\\TAMA"), kDosAccessDenied);
  EXPECT_EQ(view.Create("D:\\PICS\\TAMA\\CAT.MAG", &h), kDosAccessDenied);  // read-only now

  // Neither the directory nor the file may have reached the lower drive D.
  EXPECT_EQ(LowerSnapshot(), before);
}

TEST_F(OverlayDosTest, AnErasedFileIsGoneFromTheViewOnly) {
  std::string before = LowerSnapshot();
  OverlayDos view(lower_);
  ASSERT_EQ(view.DeleteFile("A:\\NEW\\CAT.MAG"), kDosOk);

  uint16_t attr = 0;
  EXPECT_EQ(view.GetAttr("A:\\NEW\\CAT.MAG", &attr), kDosFileNotFound);
  // The relative name must meet the same erased entry as the full path.
  EXPECT_EQ(ReadFile(view, "CAT.MAG"), "<missing>");
  EXPECT_EQ(view.DeleteFile("A:\\NEW\\CAT.MAG"), kDosFileNotFound);
  EXPECT_EQ(SearchNames(view, "A:\\NEW\\*.MAG", kMaskFiles),
            (std::vector<std::string>{"DOG.MAG", "RO.MAG"}));
  // A new file of that name is the new one, not the old one come back.
  ASSERT_EQ(WriteFile(view, "A:\\NEW\\CAT.MAG", "new"), kDosOk);
  EXPECT_EQ(ReadFile(view, "A:\\NEW\\CAT.MAG"), "new");
  ASSERT_EQ(view.DeleteFile("A:\\NEW\\CAT.MAG"), kDosOk);
  // Deleting the new file must not uncover the lower CAT.MAG again: the name has to stay erased
  // even when the view holds no file for it.
  EXPECT_EQ(view.GetAttr("A:\\NEW\\CAT.MAG", &attr), kDosFileNotFound);

  EXPECT_EQ(LowerSnapshot(), before);
}

TEST_F(OverlayDosTest, TheSearchShowsBothLayersInNameOrderUnderTheMasks) {
  // Hidden in the lower layer itself, while CAT.MAG below is hidden only in the view; the masks
  // must treat both alike.
  lower_.AddFile("A:\\NEW\\HID.MAG", "", kAttrArchive | kAttrHidden);
  OverlayDos view(lower_);
  ASSERT_EQ(WriteFile(view, "A:\\NEW\\BEE.MAG", "bee"), kDosOk);
  ASSERT_EQ(WriteFile(view, "A:\\NEW\\ZOO.MAG", "zoo"), kDosOk);
  // Still present in the lower layer, so a search that merged the two lists without regard to
  // erasures would show it.
  ASSERT_EQ(view.DeleteFile("A:\\NEW\\DOG.MAG"), kDosOk);
  ASSERT_EQ(view.SetAttr("A:\\NEW\\CAT.MAG", kAttrArchive | kAttrHidden), kDosOk);
  ASSERT_EQ(view.MakeDir("A:\\NEW\\SUB.MAG"), kDosOk);
  struct Row {
    uint8_t mask;
    std::vector<std::string> names;
  };
  const Row rows[] = {
      {kMaskFiles, {"BEE.MAG", "RO.MAG", "ZOO.MAG"}},
      {kMaskDirectories, {"BEE.MAG", "RO.MAG", "SUB.MAG", "ZOO.MAG"}},
      {kMaskEverything, {"BEE.MAG", "CAT.MAG", "HID.MAG", "RO.MAG", "SUB.MAG", "ZOO.MAG"}},
  };
  for (const Row& row : rows) {
    // The mask is cast to int because a uint8_t would be printed as a character.
    EXPECT_EQ(SearchNames(view, "A:\\NEW\\*.MAG", row.mask), row.names) << int(row.mask);
  }
  // One name without wildcards, and a relative pattern in the current
  // directory.
  EXPECT_EQ(SearchNames(view, "A:\\NEW\\BEE.MAG", kMaskFiles), std::vector<std::string>{"BEE.MAG"});
  EXPECT_EQ(SearchNames(view, "DOG.MAG", kMaskFiles), std::vector<std::string>{});
  EXPECT_EQ(SearchNames(view, "Z*.*", kMaskFiles), std::vector<std::string>{"ZOO.MAG"});
  DosSearchHit hit;
  // A missing directory is a path error, not a search that found nothing.
  EXPECT_EQ(view.FindFirst("A:\\NONE\\*.*", kMaskFiles, &hit), kDosPathNotFound);
}

TEST_F(OverlayDosTest, ARemovedDirectoryTakesWhatWasBelowItAlong) {
  lower_.AddFile("D:\\OLD\\X.MAG", "x");
  std::string before = LowerSnapshot();
  OverlayDos view(lower_);
  // The only entry is X.MAG in the lower layer, so the emptiness check has to count lower files
  // too.
  EXPECT_EQ(view.RemoveDir("D:\\OLD"), kDosAccessDenied);  // not empty
  ASSERT_EQ(view.DeleteFile("D:\\OLD\\X.MAG"), kDosOk);
  ASSERT_EQ(view.RemoveDir("D:\\OLD"), kDosOk);
  uint16_t attr = 0;
  // The codes differ by what is missing: for D:\OLD the last name is gone but its parent, the
  // root, exists; for X.MAG the parent directory itself is gone.
  EXPECT_EQ(view.GetAttr("D:\\OLD", &attr), kDosFileNotFound);
  EXPECT_EQ(view.GetAttr("D:\\OLD\\X.MAG", &attr), kDosPathNotFound);
  EXPECT_EQ(view.RemoveDir("D:\\OLD"), kDosPathNotFound);
  // Made again, it is a new, empty directory.
  ASSERT_EQ(view.MakeDir("D:\\OLD"), kDosOk);
  EXPECT_EQ(SearchNames(view, "D:\\OLD\\*.*", kMaskEverything), std::vector<std::string>{});
  // The directory exists again, so the code is now that of a missing file. The lower X.MAG must
  // not come back with it.
  EXPECT_EQ(view.GetAttr("D:\\OLD\\X.MAG", &attr), kDosFileNotFound);
  ASSERT_EQ(WriteFile(view, "D:\\OLD\\Y.MAG", "y"), kDosOk);
  EXPECT_EQ(SearchNames(view, "D:\\OLD\\*.*", kMaskEverything), std::vector<std::string>{"Y.MAG"});
  // This time the directory is held open by a file that only the view has.
  EXPECT_EQ(view.RemoveDir("D:\\OLD"), kDosAccessDenied);
  ASSERT_EQ(view.DeleteFile("D:\\OLD\\Y.MAG"), kDosOk);
  EXPECT_EQ(view.RemoveDir("D:\\OLD"), kDosOk);

  EXPECT_EQ(LowerSnapshot(), before);
}

TEST_F(OverlayDosTest, TheRefusalsOfDosHoldInTheView) {
  // A directory named like an image file, so that the refusals depend on its attribute and not on
  // its name.
  lower_.AddDir("D:\\PICS\\DIR.MAG");
  OverlayDos view(lower_);
  // Read-only in the view alone; the last check of this test sees that the lower attribute kept
  // only the archive bit.
  ASSERT_EQ(view.SetAttr("A:\\NEW\\DOG.MAG", kAttrArchive | kAttrReadOnly), kDosOk);
  DosHandle h = -1;
  struct Row {
    const char* what;
    int code;
    int expected;
  };
  // The calls run while the table is built, in the order listed, since a braced list is evaluated
  // from left to right. Each one is to be refused, so none should alter what the next one meets.
  const Row rows[] = {
      {"create over a read-only lower file", view.Create("A:\\NEW\\RO.MAG", &h), kDosAccessDenied},
      {"create over a file made read-only in the view", view.Create("A:\\NEW\\DOG.MAG", &h),
       kDosAccessDenied},
      {"create over a directory", view.Create("D:\\PICS\\DIR.MAG", &h), kDosAccessDenied},
      {"create in a missing directory", view.Create("D:\\NONE\\X.MAG", &h), kDosPathNotFound},
      {"create with no DOS name", view.Create("D:\\PICS\\A B.MAG", &h), kDosPathNotFound},
      {"delete a read-only file", view.DeleteFile("A:\\NEW\\RO.MAG"), kDosAccessDenied},
      {"delete a directory", view.DeleteFile("D:\\PICS\\DIR.MAG"), kDosAccessDenied},
      {"delete a missing file", view.DeleteFile("A:\\NEW\\NONE.MAG"), kDosFileNotFound},
      {"delete in a missing directory", view.DeleteFile("A:\\NONE\\X.MAG"), kDosPathNotFound},
      {"make an existing directory", view.MakeDir("D:\\PICS"), kDosAccessDenied},
      {"make over a file", view.MakeDir("A:\\NEW\\CAT.MAG"), kDosAccessDenied},
      {"make in a missing directory", view.MakeDir("D:\\NONE\\SUB"), kDosPathNotFound},
      {"make the root", view.MakeDir("D:\\"), kDosAccessDenied},
      {"remove a file", view.RemoveDir("A:\\NEW\\CAT.MAG"), kDosPathNotFound},
      {"remove the root", view.RemoveDir("D:\\"), kDosAccessDenied},
      {"remove the current directory", view.RemoveDir("A:\\NEW"), kDosCurrentDirectory},
      {"set the volume bit", view.SetAttr("A:\\NEW\\CAT.MAG", kAttrVolume), kDosAccessDenied},
      {"set the directory bit on a file", view.SetAttr("A:\\NEW\\CAT.MAG", 0x30), kDosAccessDenied},
      {"path on an unknown drive", view.MakeDir("Q:\\X"), kDosPathNotFound},
  };
  for (const Row& row : rows) EXPECT_EQ(row.code, row.expected) << row.what;
  // Create sets the handle to -1 before anything else, so a refusal leaves no handle that could be
  // closed by mistake.
  EXPECT_EQ(h, -1);
  EXPECT_EQ(lower_.AttrOf("A:\\NEW\\DOG.MAG"), kAttrArchive);
}

TEST_F(OverlayDosTest, TheWorkDirectoryIsTheRealOne) {
  OverlayDos view(lower_);
  // The key is in upper case, whatever the case of the paths that later name the directory.
  EXPECT_EQ(view.WorkDirKey(), "C:\\TMP\\$PIXO$");
  ASSERT_EQ(view.MakeDir("C:\\TMP\\$pixo$"), kDosOk);
  ASSERT_EQ(view.ChangeDir("C:\\TMP\\$pixo$"), kDosOk);
  // A relative name resolves to the work directory, where Create goes straight to the lower DOS
  // and not to the store.
  ASSERT_EQ(WriteFile(view, "UNPACKED.MAG", "img"), kDosOk);
  EXPECT_EQ(lower_.Contents("C:\\TMP\\$PIXO$\\UNPACKED.MAG"), "img");
  EXPECT_EQ(SearchNames(view, "*.*", kMaskFiles), std::vector<std::string>{"UNPACKED.MAG"});
  // A name that only starts like it is no part of it.
  ASSERT_EQ(view.MakeDir("C:\\TMP\\$PIXO$X"), kDosOk);
  // The comparison must stop at a whole path component: $PIXO$X shares the prefix but belongs to
  // the view.
  EXPECT_FALSE(lower_.Exists("C:\\TMP\\$PIXO$X"));
  // The clean-up is real.
  ASSERT_EQ(view.DeleteFile("UNPACKED.MAG"), kDosOk);
  // The current directory cannot be removed, so the run has to leave it first.
  ASSERT_EQ(view.ChangeDir("C:\\TMP"), kDosOk);
  ASSERT_EQ(view.RemoveDir("C:\\TMP\\$pixo$"), kDosOk);
  EXPECT_FALSE(lower_.Exists("C:\\TMP\\$PIXO$"));
}

TEST_F(OverlayDosTest, TheWorkDirectoryFollowsTheTemporaryBase) {
  // A null variable is unset for that row. The base may or may not end in a backslash, and the key
  // must have exactly one separator either way.
  struct Row {
    const char* tmp;
    const char* pixotmp;
    const char* work_dir;
  };
  const Row rows[] = {
      {"C:\\TMP\\", nullptr, "C:\\TMP\\$PIXO$"},
      {nullptr, "D:\\PICS", "D:\\PICS\\$PIXO$"},
      {nullptr, nullptr, "C:\\$PIXO$"},  // the private base the platform supplies
  };
  for (const Row& row : rows) {
    row.tmp ? lower_.SetEnv("TMP", row.tmp) : lower_.UnsetEnv("TMP");
    row.pixotmp ? lower_.SetEnv("PIXOTMP", row.pixotmp) : lower_.UnsetEnv("PIXOTMP");
    // Made after the variables are set, and anew for each row, so that no row sees the directory
    // of the one before.
    OverlayDos view(lower_);
    EXPECT_EQ(view.WorkDirKey(), row.work_dir);
  }
}

TEST_F(OverlayDosTest, FreeSpaceIsTheLowerLayersLessWhatTheViewHolds) {
  OverlayDos view(lower_);
  auto free_bytes = [&](uint8_t drive) {
    DosDiskFree f = view.DiskFree(drive);
    // Widening the first factor makes the whole product 64 bits wide; in 32 bits it could
    // overflow.
    return int64_t{f.sectors_per_cluster} * f.free_clusters * f.bytes_per_sector;
  };
  // Drive numbers count from 1 for A:, so 4 is D:.
  EXPECT_EQ(free_bytes(4), 1000000);
  ASSERT_EQ(WriteFile(view, "D:\\PICS\\BIG.MAG", std::string(40000, 'x')), kDosOk);
  // 1000000 less the 40000 bytes just written; deleting the file gives them back.
  EXPECT_EQ(free_bytes(4), 960000);
  EXPECT_EQ(view.BytesWritten('D'), 40000);
  ASSERT_EQ(view.DeleteFile("D:\\PICS\\BIG.MAG"), kDosOk);
  EXPECT_EQ(free_bytes(4), 1000000);
  EXPECT_EQ(lower_.FreeBytes('D'), 1000000);
  // DOS answers 0xFFFF sectors per cluster for a drive that does not exist.
  EXPECT_EQ(view.DiskFree(17).sectors_per_cluster, 0xFFFF);  // Q: is no drive
}

// A lower DOS whose drives report a set figure, as a drive with free= does.
class SetFigureDos : public MemoryDos {
 public:
  DosDiskFree DiskFree(uint8_t drive) override {
    // The figures stay those of MemoryDos; only the mark is added that tells the view to leave
    // them alone.
    DosDiskFree answer = MemoryDos::DiskFree(drive);
    answer.set_figure = true;
    return answer;
  }
};

TEST_F(OverlayDosTest, FreeSpaceShowsWhatTheDiskWouldShowAfterTheWrites) {
  const int64_t three_gib = int64_t{3} << 30;
  struct Row {
    const char* what;
    bool set_figure;
    int64_t free_before;
    int64_t shown_after;  // the product of the answer
    int64_t real_after;
  };
  // The answer can show at most 2147483647 bytes. Three GiB less 5000 is 3221220472, still above
  // that, so the shown figure does not move while real_bytes does. Starting exactly at the limit,
  // the same write shows as 2147478647. A set figure is not reduced in either field.
  const Row rows[] = {
      {"a disk with more than the view can show", false, three_gib, 2147483647, three_gib - 5000},
      {"a disk that the writes take below it", false, 2147483647, 2147483647 - 5000,
       2147483647 - 5000},
      {"a set figure", true, 1000000, 1000000, 1000000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    SetFigureDos set_figure;
    MemoryDos plain;
    // Both operands are lvalues and one class derives from the other, so this binds to the object
    // itself; no copy is made and the override stays in effect.
    MemoryDos& lower = row.set_figure ? set_figure : plain;
    lower.SetFreeBytes('D', row.free_before);
    OverlayDos view(lower);
    ASSERT_EQ(WriteFile(view, "D:\\BIG.MAG", std::string(5000, 'x')), kDosOk);
    DosDiskFree f = view.DiskFree(4);
    EXPECT_EQ(int64_t{f.sectors_per_cluster} * f.free_clusters * f.bytes_per_sector,
              row.shown_after);
    EXPECT_EQ(f.real_bytes, row.real_after);
  }
}

TEST_F(OverlayDosTest, TimesAndAttributesSetOnLowerFilesStayInTheView) {
  std::string before = LowerSnapshot();
  OverlayDos view(lower_);
  DosHandle h = -1;
  ASSERT_EQ(view.OpenRead("A:\\NEW\\CAT.MAG", &h), kDosOk);
  // The handle is open for reading on a lower file, so the view records the time under the file's
  // key and GetFileTime puts it over the lower one.
  ASSERT_EQ(view.SetFileTime(h, 0x22223333), kDosOk);
  uint32_t time = 0;
  EXPECT_EQ(view.GetFileTime(h, &time), kDosOk);
  EXPECT_EQ(time, 0x22223333u);
  ASSERT_EQ(view.Close(h), kDosOk);
  ASSERT_EQ(view.SetAttr("A:\\NEW\\CAT.MAG", 0x21), kDosOk);
  DosSearchHit hit;
  ASSERT_EQ(view.FindFirst("A:\\NEW\\CAT.MAG", kMaskFiles, &hit), kDosOk);
  // The search has to apply the same recorded time and attributes as the calls by handle and by
  // path.
  EXPECT_EQ(hit.date_time, 0x22223333u);
  EXPECT_EQ(hit.attr, 0x21);
  // The read-only bit exists only in the view, yet it must protect the file there.
  EXPECT_EQ(view.DeleteFile("A:\\NEW\\CAT.MAG"), kDosAccessDenied);
  EXPECT_EQ(LowerSnapshot(), before);
}

TEST_F(OverlayDosTest, ADirectoryOnlyTheViewHasCanBeTheCurrentOne) {
  OverlayDos view(lower_);
  ASSERT_EQ(view.MakeDir("D:\\NEWDIR"), kDosOk);
  ASSERT_EQ(view.ChangeDir("D:\\NEWDIR"), kDosOk);
  Text255 current;
  // Drive 0 is the current drive, which ChangeDir switched to D:; further down, 4 names D:
  // directly.
  ASSERT_EQ(view.GetCurrentDir(0, &current), kDosOk);
  EXPECT_EQ(current, "D:\\NEWDIR");
  // The relative name must resolve against a directory the lower DOS does not know.
  ASSERT_EQ(WriteFile(view, "REL.MAG", "r"), kDosOk);
  EXPECT_EQ(ReadFile(view, "D:\\NEWDIR\\REL.MAG"), "r");
  EXPECT_EQ(view.RemoveDir("D:\\NEWDIR"), kDosCurrentDirectory);
  ASSERT_EQ(view.ChangeDir(".."), kDosOk);
  ASSERT_EQ(view.GetCurrentDir(4, &current), kDosOk);
  EXPECT_EQ(current, "D:\\");
  EXPECT_EQ(view.ChangeDir("D:\\NONE"), kDosPathNotFound);
  EXPECT_FALSE(lower_.Exists("D:\\NEWDIR"));
}

TEST_F(OverlayDosTest, ProgramsRunForRealAndAreToldWhatTheyCannotSee) {
  lower_.AddProgram("C:\\BIN\\VIEW.EXE");
  OverlayDos view(lower_);
  ASSERT_EQ(WriteFile(view, "D:\\PICS\\ONLY.MAG", "o"), kDosOk);
  ASSERT_EQ(view.DeleteFile("A:\\NEW\\DOG.MAG"), kDosOk);
  // CAT.MAG is the same in both layers, so the program sees what the view sees and no note is due.
  EXPECT_EQ(view.RunProgram("C:\\BIN\\VIEW.EXE", " -x A:\\NEW\\CAT.MAG"), kDosOk);
  EXPECT_EQ(lower_.StdErr(), "");
  EXPECT_EQ(view.RunProgram("C:\\BIN\\VIEW.EXE", " D:\\PICS\\ONLY.MAG A:\\NEW\\DOG.MAG"), kDosOk);
  EXPECT_EQ(lower_.StdErr(),
            "pixo: D:\\PICS\\ONLY.MAG exists only in this dry run: C:\\BIN\\VIEW.EXE sees the "
            "disk as it is\n"
            "pixo: A:\\NEW\\DOG.MAG is erased only in this dry run: C:\\BIN\\VIEW.EXE sees the "
            "disk as it is\n");
  // The notes only inform: the program ran both times.
  EXPECT_EQ(lower_.Runs().size(), 2u);
}

TEST_F(OverlayDosTest, TheRunEndsWithItsOwnStatusAndSaysOnceThatItWasADryRun) {
  for (bool summary : {false, true}) {
    // A new lower DOS for each pass, so that its error output holds only this pass's text.
    MemoryDos lower;
    OverlayDos view(lower);
    // A batch run's summary line carries the note; other runs end with a
    // line of their own.
    if (summary) {
      // Asking for the note also marks it as given, so Exit prints no line of its own afterwards.
      EXPECT_EQ(view.ChangesNote(), "dry run: nothing was changed");
    }
    try {
      // In MemoryDos leaving the process is an exception, ProcessExit, which carries the status;
      // the line after this is reached only if Exit wrongly returns.
      view.Exit(101);
      ADD_FAILURE() << "Exit returned";
    } catch (const ProcessExit& exit) {
      EXPECT_EQ(exit.status, 101);
    }
    EXPECT_EQ(lower.StdErr(), summary ? "" : "pixo: dry run: nothing was changed\n");
  }
}

// A copy as the filing logic makes it, block by block from one buffer;
// with `change_block` set, that block is written with one byte changed.
// kByDataCall: the copy the filing logic makes, through CopyData.
constexpr int kByDataCall = -2;
// Returns void because the ASSERT macros need it; callers wrap it in ASSERT_NO_FATAL_FAILURE so
// that a failure in here ends their test too.
void CopyFile(Dos& dos, std::string_view from, std::string_view to, int change_block = -1) {
  DosHandle in = -1;
  DosHandle out = -1;
  ASSERT_EQ(dos.OpenRead(from, &in), kDosOk) << from;
  ASSERT_EQ(dos.Create(to, &out), kDosOk) << to;
  char block[16384];
  uint16_t got = 0;
  // The call copies the whole file, so the loop below finds the source at its end and writes
  // nothing more.
  if (change_block == kByDataCall) {
    EXPECT_EQ(dos.CopyData(in, out, block, sizeof block).end, DosDataCopy::End::kComplete);
  }
  for (int n = 0; dos.Read(in, block, sizeof block, &got) == kDosOk && got > 0; ++n) {
    // Changed after the read, so the block no longer equals what the view remembers of the reader,
    // and sharing ends at this Write. A file of 40000 bytes comes in blocks of 16384, 16384 and
    // 7232; block 0 changes byte 16383 and block 2 byte 39999.
    if (n == change_block) block[got - 1] ^= 1;
    uint16_t put = 0;
    ASSERT_EQ(dos.Write(out, block, got, &put), kDosOk);
    ASSERT_EQ(put, got);
  }
  uint32_t time = 0;
  dos.GetFileTime(in, &time);
  dos.SetFileTime(out, time);
  dos.Close(in);
  // Close is what records the target as sharing the lower file's bytes; before that, the sharing
  // is known only to the open handle.
  dos.Close(out);
}

TEST_F(OverlayDosTest, ACopyOfALowerFileSharesItsBytesInsteadOfHoldingThem) {
  const std::string big(40000, 'b');  // three blocks of a copy
  std::string changed = big;
  // The last byte of the first block, which is the one CopyFile flips for block 0.
  changed[16383] ^= 1;
  lower_.AddFile("A:\\NEW\\BIG.MAG", big, kAttrArchive, 0x12340000);
  struct Row {
    const char* what;
    int change_block;
    bool erase_source;
    bool copy_again;
    std::string bytes;
    int64_t in_memory;
  };
  // With the first block changed nothing is shared yet, and all three blocks go to the store. With
  // the last one changed, 32768 bytes are already shared; they are first read back from the lower
  // file into the store, then the 7232 differing bytes follow. Both ways the store ends up holding
  // 40000.
  const Row rows[] = {
      {"a copy", -1, false, false, big, 0},
      {"a copy through the data call", kByDataCall, false, false, big, 0},
      {"a move: the source is erased after the copy", -1, true, false, big, 0},
      {"a copy of the copy", -1, false, true, big, 0},
      {"a copy whose first block differs", 0, false, false, changed, 40000},
      {"a copy whose last block differs", 2, false, false, std::string(), 40000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string before = LowerSnapshot();
    OverlayDos view(lower_);
    ASSERT_NO_FATAL_FAILURE(
        CopyFile(view, "A:\\NEW\\BIG.MAG", "D:\\PICS\\BIG.MAG", row.change_block));
    std::string target = "D:\\PICS\\BIG.MAG";
    if (row.erase_source) {
      // The target reads the lower file directly, below the view's erasures, so its bytes must
      // survive this.
      ASSERT_EQ(view.DeleteFile("A:\\NEW\\BIG.MAG"), kDosOk);
    }
    if (row.copy_again) {
      // The source is itself a sharing file. Its handle carries the path of the lower file, so the
      // second copy shares A:\NEW\BIG.MAG too and does not depend on the first.
      ASSERT_NO_FATAL_FAILURE(CopyFile(view, target, "D:\\PICS\\BIG.000"));
      target = "D:\\PICS\\BIG.000";
    }
    std::string expected = row.bytes;
    // The row for the last block brings no text of its own; it is made here by flipping the final
    // byte, 39999.
    if (expected.empty()) {
      expected = big;
      expected[39999] ^= 1;
    }
    EXPECT_EQ(ReadFile(view, target), expected);
    EXPECT_EQ(view.BytesInMemory('D'), row.in_memory);
    // Counts what a real disk would have taken, shared or not: two copies of 40000 make 80000.
    EXPECT_EQ(view.BytesWritten('D'), row.copy_again ? 80000 : 40000);
    DosSearchHit hit;
    ASSERT_EQ(view.FindFirst(target, kMaskFiles, &hit), kDosOk);
    EXPECT_EQ(hit.size, 40000);
    EXPECT_EQ(hit.date_time, 0x12340000u);
    DosHandle h = -1;
    ASSERT_EQ(view.OpenRead(target, &h), kDosOk);
    int32_t size = 0;
    uint32_t time = 0;
    // For a sharing file the size comes from the shared record and the time from the store's own
    // entry, not from the lower file.
    EXPECT_EQ(view.FileSize(h, &size), kDosOk);
    EXPECT_EQ(view.GetFileTime(h, &time), kDosOk);
    EXPECT_EQ(size, 40000);
    EXPECT_EQ(time, 0x12340000u);
    view.Close(h);
    // Written over and deleted, it is gone from the books too.
    ASSERT_EQ(WriteFile(view, target, "short"), kDosOk);
    // Create over the target drops its shared record; otherwise the read would still go to the
    // lower file's bytes.
    EXPECT_EQ(ReadFile(view, target), "short");
    ASSERT_EQ(view.DeleteFile(target), kDosOk);
    // After a copy of the copy only the second file was deleted, so the first still counts its
    // 40000.
    EXPECT_EQ(view.BytesWritten('D'), row.copy_again ? 40000 : 0);
    EXPECT_EQ(LowerSnapshot(), before);
  }
}

// Between two files of the work directory, which are real, a copy is the
// lower DOS's own; the source reads on from where it ended.
TEST_F(OverlayDosTest, ACopyInTheWorkDirectoryIsReal) {
  OverlayDos view(lower_);
  ASSERT_EQ(view.MakeDir("C:\\TMP\\$PIXO$"), kDosOk);
  std::string bytes(40000, '\0');
  // The pattern repeats every 26 bytes and 16384 is no multiple of 26, so a block that was skipped
  // or repeated would shift the letters by 4 and show.
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>('a' + k % 26);
  lower_.AddFile("C:\\TMP\\$PIXO$\\IN.MAG", bytes);
  DosHandle in = -1;
  DosHandle out = -1;
  ASSERT_EQ(view.OpenRead("C:\\TMP\\$PIXO$\\IN.MAG", &in), kDosOk);
  ASSERT_EQ(view.Create("C:\\TMP\\$PIXO$\\OUT.MAG", &out), kDosOk);
  char block[16384];
  // Neither file is in the store nor shares bytes, so the view hands the copy to the lower DOS.
  // The limit of 30000 stops it before the end of the source.
  const DosDataCopy copy = view.CopyData(in, out, block, sizeof block, 30000);
  EXPECT_EQ(copy.end, DosDataCopy::End::kComplete);
  EXPECT_EQ(copy.bytes, 30000);
  uint16_t got = 0;
  ASSERT_EQ(view.Read(in, block, 5, &got), kDosOk);
  // The read must continue at offset 30000, which is "wxyza" in the pattern.
  EXPECT_EQ(std::string(block, got), bytes.substr(30000, 5));
  view.Close(in);
  view.Close(out);
  EXPECT_EQ(lower_.Contents("C:\\TMP\\$PIXO$\\OUT.MAG"), bytes.substr(0, 30000));
}

TEST(TakeDryRunSwitchTest, TheSwitchLeavesTheRestOfTheCommandLineAsItWas) {
  struct Row {
    std::vector<std::string> args;
    bool found;
    std::vector<std::string> rest;
  };
  const Row rows[] = {
      {{"pixo", "--dry-run", "-dD:\\S", "*.MAG"}, true, {"pixo", "-dD:\\S", "*.MAG"}},
      {{"pixo", "-m", "*.MAG", "--dry-run"}, true, {"pixo", "-m", "*.MAG"}},
      {{"pixo", "--dry-run", "--dry-run"}, true, {"pixo"}},
      {{"pixo", "--dry", "-n", "X.MAG"}, false, {"pixo", "--dry", "-n", "X.MAG"}},
      {{"pixo"}, false, {"pixo"}},
  };
  for (const Row& row : rows) {
    // A writable copy that owns the characters argv points to; it must not grow or shrink once the
    // pointers are taken.
    std::vector<std::string> storage = row.args;
    std::vector<char*> argv;
    for (std::string& arg : storage) argv.push_back(arg.data());
    // The argument list of main ends in a null pointer that argc does not count.
    argv.push_back(nullptr);
    int argc = static_cast<int>(storage.size());
    // The switch is removed in place: later arguments move forward and argc drops by one for each
    // one taken. A shorter word such as --dry is not the switch and stays.
    EXPECT_EQ(TakeDryRunSwitch(&argc, argv.data()), row.found);
    std::vector<std::string> rest(argv.begin(), argv.begin() + argc);
    EXPECT_EQ(rest, row.rest);
    // The closing null has to move along with the arguments, so that code which walks argv up to
    // it still stops in the right place.
    EXPECT_EQ(argv[static_cast<size_t>(argc)], nullptr);
  }
}

}  // namespace
}  // namespace pixo
