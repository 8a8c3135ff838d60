#include "filing/destination.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/fixed_lines.h"
#include "testing/filing_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

const std::string kNotCopiedLine = std::string(lines::kNotCopied) + "\n";

class FileIntoDestinationTest : public FilingTest {
 protected:
  void SetUp() override {
    FilingTest::SetUp();
    dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  }
};

TEST_F(FileIntoDestinationTest, MakesDestinationAndAuthorDirectories) {
  struct Case {
    const char* dest;
    const char* dest_made;  // empty: nothing to make
    const char* target;
  };
  const Case cases[] = {
      {"D:\\PICS\\", "D:\\PICS", "D:\\PICS\\Tama\\CAT.MAG"},
      {"D:\\PICS", "D:\\PICS", "D:\\PICS\\Tama\\CAT.MAG"},
      {"D:\\NEW\\SUB", "", "D:\\NEW\\SUB\\Tama\\CAT.MAG"},  // parent missing: author dir fails
      {"D:", "", "D:\\Tama\\CAT.MAG"},
      {"D:\\", "", "D:\\Tama\\CAT.MAG"},
      {"D:\\\x95\x5c", "D:\\\x95\x5c", "D:\\\x95\x5c\\Tama\\CAT.MAG"},  // D:\表
  };
  for (const Case& c : cases) {
    SetUp();
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = c.dest; });
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.dest;
    if (*c.dest_made) {
      EXPECT_TRUE(dos_->IsDir(c.dest_made)) << c.dest;
    }
    if (std::string(c.dest) == "D:\\NEW\\SUB") {
      // Neither SUB nor SUB\Tama can be made; the file ends in the etc
      // fallbacks, which cannot be made either.
      EXPECT_EQ(dos_->StdOut(), std::string("A:\\NEW\\CAT.MAG") + kNotCopiedLine);
      continue;
    }
    EXPECT_EQ(dos_->Contents(c.target), "meow") << c.dest;
    EXPECT_EQ(rs_->UserName.View(), "Tama");
  }
}

// Entries that block directory names below D:\PICS, and where the file ends.
struct FallbackCase {
  const char* what;
  const char* user;
  const char* etc_name;
  std::vector<std::string> blocked;  // files of these names
  const char* user_after;
  const char* target_dir;  // empty: the file is reported as not copied
};

class FallbackTest : public FilingTest, public ::testing::WithParamInterface<FallbackCase> {};

TEST_P(FallbackTest, EndsInAPlainDirectoryOrReportsTheFile) {
  const FallbackCase& c = GetParam();
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  for (const std::string& name : c.blocked) dos_->AddFile("D:\\PICS\\" + name, "in the way");
  rs_->UserName = c.user;
  SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = c.etc_name; });

  EXPECT_EQ(Run(FileIntoDestination), -1);

  EXPECT_EQ(rs_->UserName.View(), c.user_after);
  if (*c.target_dir) {
    EXPECT_EQ(dos_->Contents(std::string("D:\\PICS\\") + c.target_dir + "\\CAT.MAG"), "meow");
  } else {
    EXPECT_EQ(dos_->StdOut(), std::string("A:\\NEW\\CAT.MAG") + kNotCopiedLine);
  }
  for (const std::string& name : c.blocked) {
    EXPECT_EQ(dos_->Contents("D:\\PICS\\" + name), "in the way");
  }
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FallbackTest,
    ::testing::Values(
        FallbackCase{"existing", "Tama", "", {}, "Tama", "Tama"},
        FallbackCase{"new", "Mike", "", {}, "Mike", "Mike"},
        FallbackCase{"etc_blocked", "etc", "etc", {"etc"}, "pixo.etc", "pixo.etc"},
        FallbackCase{"etc_and_pixo_etc_blocked", "etc", "etc", {"etc", "pixo.etc"}, "pixo.etc", ""},
        FallbackCase{"own_pixo_etc_blocked", "pixo.etc", "pixo.etc", {"pixo.etc"}, "pixo.etc", ""},
        FallbackCase{"author_blocked_goes_to_etc_name", "Mike", "MISC", {"Mike"}, "MISC", "MISC"},
        FallbackCase{"author_blocked_goes_to_etc", "Mike", "", {"Mike"}, "etc", "etc"},
        FallbackCase{
            "fixed_etc_blocked_before_etc_is_set", "etc", "", {"etc"}, "pixo.etc", "pixo.etc"},
        FallbackCase{
            "fixed_etc_blocked_with_other_etc_name", "etc", "MISC", {"etc"}, "MISC", "MISC"},
        FallbackCase{
            "everything_blocked", "Mike", "MISC", {"Mike", "MISC", "pixo.etc"}, "pixo.etc", ""}),
    [](const ::testing::TestParamInfo<FallbackCase>& info) { return info.param.what; });

TEST_F(FileIntoDestinationTest, AuthorEntryWithOtherAttributeBitsTakesTheFallback) {
  dos_->AddDir("D:\\PICS\\Mike", kAttrDirectory | kAttrHidden);
  rs_->UserName = "Mike";
  SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = "MISC"; });
  EXPECT_EQ(Run(FileIntoDestination), -1);
  EXPECT_EQ(dos_->Contents("D:\\PICS\\MISC\\CAT.MAG"), "meow");
  EXPECT_TRUE(dos_->ListDir("D:\\PICS\\Mike").empty());
}

// Links where the author directory and etc would be take the fallbacks as
// files of those names do, each with a line; nothing lands where they lead.
TEST_F(FileIntoDestinationTest, LinksAtTheAuthorDirectoryAndEtcTakeTheFallbacks) {
  dos_->AddDir("D:\\ELSE");
  dos_->AddLink("D:\\PICS\\Mike", "D:\\ELSE");
  dos_->AddLink("D:\\PICS\\MISC", "D:\\ELSE");
  rs_->UserName = "Mike";
  SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = "MISC"; });
  EXPECT_EQ(Run(FileIntoDestination), -1);
  EXPECT_EQ(dos_->Contents("D:\\PICS\\pixo.etc\\CAT.MAG"), "meow");
  EXPECT_TRUE(dos_->ListDir("D:\\ELSE").empty());
  const std::string err = dos_->StdErr();
  EXPECT_NE(err.find("D:\\PICS\\Mike is a symbolic link"), std::string::npos) << err;
  EXPECT_NE(err.find("D:\\PICS\\MISC"), std::string::npos) << err;
  EXPECT_NE(err.find("is a symbolic link"), std::string::npos) << err;
}

// The work directory is emptied after every archive: nothing is filed
// into it, whatever names it.
TEST_F(FileIntoDestinationTest, NothingIsFiledIntoTheWorkDirectory) {
  const struct {
    const char* dest;
    const char* author;
    const char* target;  // empty: not copied
  } cases[] = {
      {"C:\\TMP", "$pixo$", "C:\\TMP\\etc\\CAT.MAG"},
      {"C:\\TMP\\", "$PIXO$", "C:\\TMP\\etc\\CAT.MAG"},
      {"C:\\TMP\\$pixo$", "Tama", ""},
      {"C:\\TMP\\$PIXO$\\SUB", "Tama", ""},
      {"C:\\TMP", "$pixo$X", "C:\\TMP\\$pixo$X\\CAT.MAG"},  // only the directory itself
      // The temporary base by the name of another drive mapped onto it.
      {"Z:\\BASE", "$pixo$", "Z:\\BASE\\etc\\CAT.MAG"},
      {"Z:\\BASE\\$PIXO$\\SUB", "Tama", ""},
  };
  for (const auto& c : cases) {
    SetUp();
    dos_->AddDrive('Z');
    dos_->AddLink("Z:\\BASE", "C:\\TMP");
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = c.dest; });
    rs_->UserName = c.author;
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.dest;
    if (*c.target) {
      EXPECT_EQ(dos_->Contents(c.target), "meow") << c.dest;
    } else {
      EXPECT_EQ(dos_->StdOut(), std::string("A:\\NEW\\CAT.MAG") + kNotCopiedLine) << c.dest;
    }
    EXPECT_FALSE(dos_->Exists("C:\\TMP\\$PIXO$\\CAT.MAG")) << c.dest;
    EXPECT_FALSE(dos_->Exists("C:\\TMP\\$PIXO$\\etc")) << c.dest;
    EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG")) << c.dest;
  }
}

// The author directory of one file is the next file's too, until something
// outside pixo takes it (or the destination) away: then it is made again,
// or the file takes the fallbacks, as for a file of the first run.
TEST_F(FileIntoDestinationTest, WhatWasTakenAwayBetweenFilesIsMadeAgain) {
  const struct {
    const char* what;
    const char* gone;    // removed with all it holds, after the first file
    const char* in_way;  // a file put there instead; empty: none
    const char* target;  // where the second file lands
  } cases[] = {
      {"author directory", "D:\\PICS\\Tama", "", "D:\\PICS\\Tama\\DOG.MAG"},
      {"destination", "D:\\PICS", "", "D:\\PICS\\Tama\\DOG.MAG"},
      {"author directory now a file", "D:\\PICS\\Tama", "D:\\PICS\\Tama", "D:\\PICS\\etc\\DOG.MAG"},
  };
  for (const auto& c : cases) {
    SetUp();
    dos_->AddFile("A:\\NEW\\DOG.MAG", "woof");
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.what;
    ASSERT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), "meow") << c.what;
    ASSERT_EQ(dos_->RemoveTree(c.gone), kDosOk) << c.what;
    if (*c.in_way) dos_->AddFile(c.in_way, "in the way");

    rs_->CurrentPath = "A:\\NEW\\DOG.MAG";
    FileOutcome outcome;
    EXPECT_EQ(Run([&outcome](RunState& r) { outcome = FileIntoDestination(r); }), -1) << c.what;
    EXPECT_EQ(outcome.result, FileResult::kCopied) << c.what;
    EXPECT_EQ(dos_->Contents(c.target), "woof") << c.what;
  }
}

// The guard's answer for an author directory holds for each of its files;
// where another drive leads to the temporary base, the answer follows the
// work directory, which comes and goes with the archives.
TEST_F(FileIntoDestinationTest, TheWorkDirectoryGuardHoldsForEveryFile) {
  const struct {
    const char* dest;
    bool work_dir_first;  // whether the work directory is there for the first file
    const char* first;    // where the first file lands
    const char* second;   // where the second lands, the work directory there
  } cases[] = {
      {"C:\\TMP", true, "C:\\TMP\\etc\\CAT.MAG", "C:\\TMP\\etc\\DOG.MAG"},
      {"C:\\TMP", false, "C:\\TMP\\etc\\CAT.MAG", "C:\\TMP\\etc\\DOG.MAG"},
      {"Z:\\BASE", true, "Z:\\BASE\\etc\\CAT.MAG", "Z:\\BASE\\etc\\DOG.MAG"},
      // No work directory to be in: the name is free, until one is made.
      {"Z:\\BASE", false, "Z:\\BASE\\$pixo$\\CAT.MAG", "Z:\\BASE\\etc\\DOG.MAG"},
  };
  for (const auto& c : cases) {
    SetUp();
    dos_->AddDrive('Z');
    dos_->AddLink("Z:\\BASE", "C:\\TMP");
    dos_->AddFile("A:\\NEW\\DOG.MAG", "woof");
    if (!c.work_dir_first) {
      ASSERT_EQ(dos_->RemoveTree("C:\\TMP\\$PIXO$"), kDosOk);
    }
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = c.dest; });
    rs_->UserName = "$pixo$";
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.dest;
    EXPECT_EQ(dos_->Contents(c.first), "meow") << c.dest;

    if (!dos_->Exists("C:\\TMP\\$PIXO$")) dos_->AddDir("C:\\TMP\\$PIXO$");
    rs_->UserName = "$pixo$";
    rs_->CurrentPath = "A:\\NEW\\DOG.MAG";
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.dest;
    EXPECT_EQ(dos_->Contents(c.second), "woof") << c.dest;
  }
}

TEST_F(FileIntoDestinationTest, TheFilerFilesNothingIntoTheWorkDirectory) {
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  SetOptions(*rs_, [&](RunOptions& o) { o.destination = "C:\\TMP\\$PIXO$"; });
  EXPECT_EQ(Run(FileIntoDestination), -1);
  EXPECT_EQ(dos_->StdOut(), std::string("A:\\NEW\\CAT.MAG") + kNotCopiedLine);
  EXPECT_FALSE(dos_->Exists("C:\\TMP\\$PIXO$\\CAT.MAG"));
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
}

TEST_F(FileIntoDestinationTest, TooLittleFreeSpaceStopsBeforeTheAuthorDirectory) {
  dos_->SetFreeBytes('D', 65536);
  rs_->UserName = "Mike";
  EXPECT_EQ(Run(FileIntoDestination), 101);
  EXPECT_FALSE(dos_->Exists("D:\\PICS\\Mike"));
  EXPECT_TRUE(WorkDirCleaned());
}

TEST_F(FileIntoDestinationTest, FilerModeMakesNoAuthorDirectory) {
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  SetOptions(*rs_, [&](RunOptions& o) { o.destination = "D:\\KEEP\\"; });
  rs_->UserName = "";
  EXPECT_EQ(Run(FileIntoDestination), -1);
  EXPECT_EQ(dos_->StdOut(), "file copying now!\n\n");
  EXPECT_EQ(dos_->Contents("D:\\KEEP\\CAT.MAG"), "meow");

  // An author name in filer mode names a directory that nobody made.
  rs_->UserName = "Mike";
  FileOutcome outcome;
  EXPECT_EQ(Run([&outcome](RunState& r) { outcome = FileIntoDestination(r); }), -1);
  EXPECT_EQ(outcome.result, FileResult::kFailed);
  EXPECT_EQ(outcome.status, 3);
  EXPECT_EQ(dos_->StdOut().substr(dos_->StdOut().rfind('\n', dos_->StdOut().size() - 2) + 1),
            "Runtime error 3 at CopyOneFile/create target\n");
  EXPECT_FALSE(dos_->Exists("D:\\KEEP\\Mike"));
}

TEST_F(FileIntoDestinationTest, FilerModeWithAlwaysNormalMakesTheAuthorDirectory) {
  struct Case {
    const char* user;
    const char* target;
  };
  // Before -n has classified anything the name is empty: straight into the destination.
  const Case cases[] = {{"Mike", "D:\\PICS\\Mike\\CAT.MAG"}, {"", "D:\\PICS\\CAT.MAG"}};
  for (const Case& c : cases) {
    SetUp();
    SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
    SetOptions(*rs_, [&](RunOptions& o) { o.file_by_author = true; });
    rs_->UserName = c.user;
    EXPECT_EQ(Run(FileIntoDestination), -1) << c.user;
    EXPECT_EQ(dos_->StdOut(), "file copying now!\n\n");
    EXPECT_EQ(dos_->Contents(c.target), "meow") << c.target;
  }
}

TEST_F(FileIntoDestinationTest, CompanionsOfTheSameBaseNameGoAlong) {
  dos_->AddFile("A:\\NEW\\CAT.DOC", "notes");
  dos_->AddFile("A:\\NEW\\CAT.TXT", "text", 0x21);
  dos_->AddFile("A:\\NEW\\CAT.BAK", "hidden", kAttrArchive | kAttrHidden);
  dos_->AddFile("A:\\NEW\\CATS.MAG", "other");
  dos_->AddFile("D:\\PICS\\Tama\\CAT.DOC", "notes");  // already there, identical
  SetOptions(*rs_, [&](RunOptions& o) { o.copy_companions = true; });

  FileOutcome outcome;
  EXPECT_EQ(Run([&](RunState& r) { outcome = FileIntoDestination(r); }), -1);
  // Each copy counts: two made, one that stays.
  EXPECT_EQ(outcome.counts.copied, 2);
  EXPECT_EQ(outcome.counts.stayed, 1);

  const std::string out = dos_->StdOut();
  EXPECT_EQ(out.substr(0, out.find('\n') + 1), "A:\\NEW\\CAT.DOC stay at directory!\n");
  EXPECT_LT(out.find("A:\\NEW\\CAT.MAG" + std::string(lines::kArrow)),
            out.find("A:\\NEW\\CAT.TXT" + std::string(lines::kArrow)));
  EXPECT_EQ(dos_->ListDir("D:\\PICS\\Tama"),
            (std::vector<std::string>{"CAT.DOC", "CAT.MAG", "CAT.TXT"}));
  EXPECT_EQ(dos_->AttrOf("D:\\PICS\\Tama\\CAT.TXT"), 0x21);
  EXPECT_EQ(rs_->CurrentPath.View(), "A:\\NEW\\CAT.TXT");  // the last one handed over
}

// A file gone since it was listed is not among its companions: they are
// filed, and its own copy fails as it does without -a, saying why.
TEST_F(FileIntoDestinationTest, AFileGoneSinceItWasListedFailsAsWithoutCompanions) {
  std::vector<std::string> said;
  std::vector<FileOutcome> outcomes;
  for (bool companions : {false, true}) {
    SetUp();
    dos_->AddFile("A:\\NEW\\CAT.DOC", "notes");
    ASSERT_EQ(dos_->DeleteFile("A:\\NEW\\CAT.MAG"), kDosOk);
    SetOptions(*rs_, [&](RunOptions& o) { o.copy_companions = companions; });
    FileOutcome outcome;
    EXPECT_EQ(Run([&](RunState& r) { outcome = FileIntoDestination(r); }), -1);
    outcomes.push_back(outcome);
    said.push_back(dos_->StdOut() + dos_->StdErr());
    EXPECT_EQ(dos_->Exists("D:\\PICS\\Tama\\CAT.DOC"), companions);
  }
  const std::string companion = "A:\\NEW\\CAT.DOC" + std::string(lines::kArrow) +
                                "D:\\PICS\\Tama\\CAT.DOC  5 bytes copying! \n";
  EXPECT_EQ(said[1], companion + said[0]);
  EXPECT_NE(said[0].find("A:\\NEW\\CAT.MAG cannot be opened"), std::string::npos) << said[0];
  for (const FileOutcome& outcome : outcomes) {
    EXPECT_EQ(outcome.result, FileResult::kFailed);
    EXPECT_EQ(outcome.status, outcomes[0].status);
    EXPECT_NE(outcome.proof, CopyProof::kProven);
  }
  EXPECT_EQ(outcomes[1].counts.copied, 1);
}

TEST_F(FileIntoDestinationTest, WithoutCompanionsCurrentPathIsUnchanged) {
  dos_->AddFile("A:\\NEW\\CAT.DOC", "notes");
  EXPECT_EQ(Run(FileIntoDestination), -1);
  EXPECT_EQ(rs_->CurrentPath.View(), "A:\\NEW\\CAT.MAG");
  EXPECT_EQ(dos_->ListDir("D:\\PICS\\Tama"), (std::vector<std::string>{"CAT.MAG"}));
}

}  // namespace
}  // namespace pixo
