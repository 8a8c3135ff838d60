#include "startup/file_sweep.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/finish_run.h"
#include "support/image_files.h"
#include "testing/logic_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

using Names = std::vector<std::string>;

std::string Image(int i) {
  return std::string("P") + (i < 10 ? "0" : "") + std::to_string(i) + ".MAG";
}

// Source files in A:\NEW, filed into D:\PICS; the temporary base C:\TMP.
class FileSweepTest : public LogicTest {
 protected:
  void SetUp() override { NewBatchMachine(); }

  void AddImages(int count) {
    for (int i = 1; i <= count; ++i) dos_->AddFile("A:\\NEW\\" + Image(i), MagWithAuthor("Tama"));
  }

  // Runs the sweep over the (expanded) pattern; its exit status.
  int Sweep(const std::string& pattern) {
    rs_->CurrentPath = pattern;
    int status = Run([](RunState& r) {
      SweepPattern(r);
      FinishRun(r);
    });
    if (status == -1) ADD_FAILURE() << "the sweep returned";
    return status;
  }

  Names FiledUnder(const std::string& dir) { return dos_->ListDir("D:\\PICS\\" + dir); }
};

TEST_F(FileSweepTest, PatternExtensionChoosesTheFilesAndTheMode) {
  struct Case {
    const char* pattern;
    bool lzh, zip;
    Names tama, etc;
  };
  const Case cases[] = {
      {"A:\\NEW\\*", false, false, {"HID.MAG", "P01.MAG", "P02.MAG"}, {}},
      {"A:\\NEW\\*.MAG", false, false, {"HID.MAG", "P01.MAG", "P02.MAG"}, {}},
      {"A:\\NEW\\*.PI", false, false, {"CAT.PI"}, {}},
      {"A:\\NEW\\R*.*", false, false, {}, {"README"}},
      {"A:\\NEW\\*.LZH", true, false, {}, {}},
      {"A:\\NEW\\*.ZIP", false, true, {}, {}},
      {"A:\\NEW\\*.LZ", false, false, {}, {}},
  };
  for (const Case& c : cases) {
    SetUp();
    AddImages(2);
    dos_->AddFile("A:\\NEW\\HID.MAG", MagWithAuthor("Tama"), kAttrArchive | kAttrHidden);
    dos_->AddFile("A:\\NEW\\CAT.PI", MagWithAuthor("Tama"));
    dos_->AddFile("A:\\NEW\\README", "no image");
    EXPECT_EQ(Sweep(c.pattern), 0) << c.pattern;
    EXPECT_EQ(rs_->LzhMode, c.lzh) << c.pattern;
    EXPECT_EQ(rs_->ZipMode, c.zip) << c.pattern;
    EXPECT_EQ(rs_->SourceDir, "A:\\NEW\\") << c.pattern;
    EXPECT_EQ(FiledUnder("TAMA"), c.tama) << c.pattern;
    EXPECT_EQ(FiledUnder("ETC"), c.etc) << c.pattern;
  }
}

TEST_F(FileSweepTest, StartNumberIsAppliedOnce) {
  struct Case {
    int start;
    int first;  // the first image handled; 0 for none
    std::string out;
  };
  const Case cases[] = {
      {0, 1, ""},
      {1, 1, ""},
      {4, 4, ""},
      {10, 10, ""},
      {11, 0, "pixo: start number 11 is past the 10 files of the pattern\n"},
      {9999, 0, "pixo: start number 9999 is past the 10 files of the pattern\n"},
      {-3, 0, "pixo: start number -3 is before the first of the 10 files of the pattern\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    AddImages(10);
    SetOptions(*rs_, [&](RunOptions& o) { o.start_number = static_cast<int16_t>(c.start); });
    EXPECT_EQ(Sweep("A:\\NEW\\*.MAG"), 0) << c.start;
    Names expected;
    for (int i = c.first; c.first != 0 && i <= 10; ++i) expected.push_back(Image(i));
    EXPECT_EQ(FiledUnder("TAMA"), expected) << c.start;
    if (c.first == 0) {
      EXPECT_EQ(dos_->StdOut(), "") << c.start;
      EXPECT_EQ(dos_->StdErr().rfind(c.out, 0), 0u) << dos_->StdErr();
    }
  }
}

TEST_F(FileSweepTest, PatternThatMatchesNothingHandlesNothing) {
  EXPECT_EQ(Sweep("A:\\NEW\\*.MAG"), 0);
  EXPECT_EQ(rs_->FileCount, 0);
  EXPECT_EQ(dos_->StdOut(), "");
  EXPECT_FALSE(dos_->Exists("D:\\PICS"));
}

TEST_F(FileSweepTest, PatternWithoutStarIsOnePathWithoutListing) {
  AddImages(2);
  EXPECT_EQ(Sweep("A:\\NEW\\P02"), 0);
  EXPECT_EQ(rs_->FileCount, 0);
  EXPECT_EQ(rs_->FileIndex, 0);
  EXPECT_EQ(FiledUnder("TAMA"), Names{"P02.MAG"});
}

TEST_F(FileSweepTest, QuestionMarksAloneAreNoListing) {
  AddImages(2);
  // The path is opened as it stands, which no file can match.
  EXPECT_NE(Sweep("A:\\NEW\\P0?.MAG"), 0);
  EXPECT_EQ(rs_->FileCount, 0);
  EXPECT_EQ(dos_->StdOut().rfind("Runtime error ", 0), 0u) << dos_->StdOut();
  EXPECT_FALSE(dos_->Exists("D:\\PICS"));
}

// A listing longer than any 16-bit count is handled to its last file: the
// images of Tama are left out by -s, the last one, of Mika, is filed.
TEST_F(FileSweepTest, EveryFileOfALongListingIsHandled) {
  const int count = 40000;
  for (int i = 1; i < count; ++i) {
    dos_->AddFile("A:\\NEW\\F" + std::to_string(i) + ".MAG", MagWithAuthor("Tama"));
  }
  dos_->AddFile("A:\\NEW\\LAST.MAG", MagWithAuthor("Mika"));
  SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = "Mika"; });
  EXPECT_EQ(Sweep("A:\\NEW\\*.MAG"), 0);
  EXPECT_EQ(rs_->FileCount, count);
  EXPECT_EQ(rs_->Tally.filtered, count - 1);
  EXPECT_EQ(rs_->Tally.done, count);
  EXPECT_EQ(FiledUnder("MIKA"), Names{"LAST.MAG"});
  EXPECT_EQ(dos_->StdErr().find("only the first"), std::string::npos) << dos_->StdErr();
}

// In filer mode, with a viewer on the PATH: the delete key empties an entry.
TEST_F(FileSweepTest, EntryDeletedInFilerModeIsNotShownAgain) {
  AddImages(4);
  dos_->AddProgram("C:\\BIN\\VIEW.EXE");
  dos_->SetEnv("PATH", "C:\\BIN;");
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  rs_->PromptState = kPromptAnswered;
  rs_->LoaderTable[1].ext = "MAG";
  rs_->LoaderTable[1].name = "VIEW.EXE";
  rs_->LoaderCount = 1;
  // 1 next, 2 deleted, back on 3 to 1, next: the sweep steps over 2 to 3, quit.
  dos_->QueueKeys("ndbnq");
  EXPECT_EQ(Sweep("A:\\NEW\\*.MAG"), 0);
  Names shown;
  for (const auto& run : dos_->Runs()) shown.push_back(run.tail.substr(run.tail.rfind('\\') + 1));
  EXPECT_EQ(shown, (Names{Image(1), Image(2), Image(3), Image(1), Image(3)}));
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// A bad entry is left as it is and the sweep goes on to the next: every
// good image is filed, each bad entry has one line on standard error, the
// summary counts the failures and names the first, and the run ends with
// the first failure's status.
TEST_F(FileSweepTest, TheRunGoesOnPastBadEntries) {
  AddImages(3);
  dos_->AddFile("D:\\PICS\\Tama\\P02.MAG", MagWithAuthor("Tama"));  // same bytes and time: stays
  dos_->AddFile("A:\\NEW\\P04.MAG", "short");
  dos_->AddFile("A:\\NEW\\P05.MAG", MagWithAuthor("Tama"));
  dos_->FailReadAfter("A:\\NEW\\P05.MAG", 0, 30);
  dos_->AddDir("A:\\NEW\\P06.MAG");
  dos_->AddFile("A:\\NEW\\P07.MAG", MagWithAuthor("Tama"));

  EXPECT_EQ(Sweep("A:\\NEW\\*.MAG"), 2);

  EXPECT_EQ(FiledUnder("Tama"), (Names{"P01.MAG", "P02.MAG", "P03.MAG", "P07.MAG"}));
  EXPECT_NE(dos_->StdOut().find("Runtime error 5 at ClassifyByAuthor/open\n"), std::string::npos)
      << dos_->StdOut();
  std::vector<std::string> lines;
  std::string err = dos_->StdErr();
  for (size_t at = 0, end; (end = err.find('\n', at)) != std::string::npos; at = end + 1) {
    lines.push_back(err.substr(at, end - at));
  }
  ASSERT_EQ(lines.size(), 4u) << err;
  const char* named[] = {
      "A:\\NEW\\P04.MAG is shorter than 128 bytes (5)",
      "A:\\NEW\\P05.MAG cannot be read: ", "A:\\NEW\\P06.MAG cannot be opened: "};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[k].find(std::string("pixo: ") + named[k]), 0u) << lines[k];
    EXPECT_TRUE(lines[k].ends_with("; the file is left as it is and the run goes on")) << lines[k];
  }
  EXPECT_EQ(lines[3],
            "pixo: summary: 3 copied, 0 moved, 1 stayed, 0 not copied, 0 left out by -s, 0 "
            "archives unpacked, 3 failed (the first: A:\\NEW\\P04.MAG)");
  EXPECT_EQ(dos_->OpenHandleCount(), 0);
}

TEST_F(FileSweepTest, APatternThatListsNothingSaysWhere) {
  EXPECT_EQ(Sweep("A:\\NEW\\*.PI"), 0);
  EXPECT_EQ(Sweep("A:\\NONE\\*.MAG"), 1);  // a source directory that is not there
  EXPECT_EQ(dos_->StdErr(),
            "pixo: no file matches A:\\NEW\\*.PI in A:\\NEW\n"
            "pixo: summary: 0 copied, 0 moved, 0 stayed, 0 not copied, 0 left out by -s, 0 "
            "archives unpacked\n"
            "pixo: no file matches A:\\NONE\\*.MAG: the directory A:\\NONE does not exist\n"
            "pixo: summary: 0 copied, 0 moved, 0 stayed, 0 not copied, 0 left out by -s, 0 "
            "archives unpacked\n");
}

}  // namespace
}  // namespace pixo
