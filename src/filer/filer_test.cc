#include "filer/filer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filer/launch_viewer.h"
#include "startup/file_sweep.h"
#include "startup/finish_run.h"
#include "state/fixed_lines.h"
#include "support/image_files.h"
#include "testing/logic_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

const std::string kPrompt(lines::kPrompt);
constexpr char kClear[] = "\x1b[2J";
constexpr char kDown[] = "\x1b[B";
constexpr char kDelLine[] = "\x1b[M";

// Images A:\NEW\P01.MAG ... reviewed with a viewer C:\BIN\VIEW.EXE on the
// PATH, into the destination D:\PICS.
class FilerTest : public LogicTest {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    NewMachine("C:\\TEMP");
    dos_->AddDir("D:\\PICS");
    dos_->AddProgram("C:\\BIN\\VIEW.EXE");
    dos_->SetEnv("PATH", "C:\\BIN;");
    dos_->SetCurrentDir("C:\\HERE");  // where the run started
    SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
    rs_->PromptState = kPromptAnswered;
    rs_->LoaderTable[1].ext = "MAG";
    rs_->LoaderTable[1].name = "VIEW.EXE";
    rs_->LoaderCount = 1;
  }

  void AddImages(int count) {
    for (int i = 1; i <= count; ++i) dos_->AddFile(Image(i), MagWithAuthor("TAMA"));
  }
  static std::string Image(int i) {
    return std::string("A:\\NEW\\P") + (i < 10 ? "0" : "") + std::to_string(i) + ".MAG";
  }

  // Runs the sweep over A:\NEW\*.MAG with these keys; the exit status.
  int Sweep(std::string_view keys, const char* pattern = "A:\\NEW\\*.MAG") {
    dos_->QueueKeys(keys);
    rs_->CurrentPath = pattern;
    return Run([](RunState& r) {
      SweepPattern(r);
      FinishRun(r);
    });
  }

  // The entries shown, in order, as numbers of P01.MAG...
  std::vector<int> Shown() const {
    std::vector<int> shown;
    for (const auto& run : dos_->Runs()) {
      if (run.result != 0) continue;
      size_t p = run.tail.rfind("\\P");
      shown.push_back(std::stoi(run.tail.substr(p + 2, 2)));
    }
    return shown;
  }
};

TEST_F(FilerTest, VisitShowsTheFileTheFreeSpaceAndThePrompt) {
  AddImages(1);
  dos_->SetFreeBytes('D', 1048576);
  EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), 0);
  EXPECT_EQ(dos_->Screen(), std::string(kClear) + kDown + "\nA:\\NEW\\P01.MAG displayed\n" +
                                "D:\\PICS Free 1048576 bytes \n" + kPrompt);
  EXPECT_EQ(dos_->Runs()[0].tail, " A:\\NEW\\P01.MAG");
  EXPECT_EQ(dos_->FlushedUpTo(), dos_->StdOut().size()) << "the prompt shows before the key";
}

// What each key does with the first of three files.
TEST_F(FilerTest, EachKeyOfThePrompt) {
  struct Case {
    std::string keys;
    std::vector<int> shown;
    bool copied;
    bool deleted;
  };
  const Case cases[] = {
      {"y", {1, 2}, true, false},
      {"Y", {1, 2}, true, false},
      {"\r", {1, 2}, true, false},
      {"n", {1, 2}, false, false},
      {"N", {1, 2}, false, false},
      {" ", {1, 2}, false, false},
      {"d", {1, 2}, false, true},
      {"D", {1, 2}, false, true},
      {"m", {1, 2}, true, true},
      {"M", {1, 2}, true, true},
      {"b", {1, 2}, false, false},
      {"B", {1, 2}, false, false},
      {"\b", {1, 2}, false, false},
      {std::string("x?\x00\x01n", 5), {1, 2}, false, false},
      {std::string("\x00"
                   "d",
                   2),
       {1, 2},
       false,
       true},
  };
  for (const Case& c : cases) {
    Reset();
    AddImages(3);
    // The second file is answered with q: the run ends there.
    EXPECT_EQ(Sweep(c.keys + "q"), 0) << "keys " << c.keys;
    EXPECT_EQ(Shown(), c.shown) << "keys " << c.keys;
    EXPECT_EQ(dos_->Exists("D:\\PICS\\P01.MAG"), c.copied) << "keys " << c.keys;
    EXPECT_EQ(dos_->Exists(Image(1)), !c.deleted) << "keys " << c.keys;
  }
}

TEST_F(FilerTest, QuitKeysEndTheRunWithTheEntryNumber) {
  for (const char* key : {"q", "Q", "\x03"}) {
    Reset();
    AddImages(3);
    EXPECT_EQ(Sweep(std::string("n") + key), 0);
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
    std::string screen = dos_->Screen();
    EXPECT_EQ(screen.substr(screen.size() - 15), std::string(kDown) + kDelLine + "end No.2\n");
  }
}

TEST_F(FilerTest, EndNumberCountsOutDeletedFiles) {
  AddImages(9);
  // Entries 1 and 2 deleted, 3 to 6 passed, quit on entry 7.
  EXPECT_EQ(Sweep("ddnnnnq"), 0);
  EXPECT_NE(dos_->StdOut().find("end No.5\n"), std::string::npos);
}

TEST_F(FilerTest, BackWalksOverDeletedEntries) {
  struct Case {
    std::string keys;
    std::vector<int> shown;
  };
  const Case cases[] = {
      // Entry 4 deleted, back on 5: entry 3, then next steps over 4.
      {"nnndbnq", {1, 2, 3, 4, 5, 3, 5}},
      // Back on entry 1: the sweep goes on with entry 2.
      {"bq", {1, 2}},
      // Entries 1 and 2 deleted, back on 3: entry 3 again.
      {"ddbq", {1, 2, 3, 3}},
  };
  for (const Case& c : cases) {
    Reset();
    AddImages(6);
    EXPECT_EQ(Sweep(c.keys), 0) << c.keys;
    EXPECT_EQ(Shown(), c.shown) << c.keys;
  }
}

TEST_F(FilerTest, LastEntryEndsTheRunWhateverTheKey) {
  for (const char* keys : {"nn", "nb", "n?n"}) {
    Reset();
    AddImages(2);
    EXPECT_EQ(Sweep(keys), 0) << keys;
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2})) << keys;
    EXPECT_EQ(dos_->KeysLeft(), 0u) << keys;
  }
}

TEST_F(FilerTest, EndOfInputQuits) {
  AddImages(3);
  EXPECT_EQ(Sweep("n"), 0);  // then the keyboard gives Ctrl-C
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
  EXPECT_NE(dos_->StdOut().find("end No.2"), std::string::npos);
}

TEST_F(FilerTest, CopyFilesIntoTheDestinationItself) {
  AddImages(2);
  EXPECT_EQ(Sweep("yq"), 0);
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\P01.MAG"));
  EXPECT_FALSE(dos_->Exists("D:\\PICS\\TAMA"));
  EXPECT_NE(dos_->StdOut().find(std::string(kPrompt) + "\nfile copying now!\n\n"),
            std::string::npos);
}

TEST_F(FilerTest, DeleteOfAReadOnlyFileEndsTheRun) {
  AddImages(2);
  dos_->SetAttr(Image(1), kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(Sweep("d"), 0);
  EXPECT_TRUE(dos_->Exists(Image(1)));
  std::string out = dos_->StdOut();
  EXPECT_EQ(out.substr(out.size() - 30), "this file is write protected!\n");
}

TEST_F(FilerTest, DeleteWritesTheLineAndTheCursorDown) {
  AddImages(2);
  EXPECT_EQ(Sweep("dq"), 0);
  EXPECT_FALSE(dos_->Exists(Image(1)));
  EXPECT_NE(dos_->Screen().find(std::string(kPrompt) + "\n" + kDown + "this file deleted!\n"),
            std::string::npos);
}

TEST_F(FilerTest, MoveWithoutAlwaysNormalGoesIntoTheDestination) {
  AddImages(2);
  EXPECT_EQ(Sweep("mq"), 0);
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\P01.MAG"));
  EXPECT_FALSE(dos_->Exists(Image(1)));
  EXPECT_NE(dos_->Screen().find(std::string(kPrompt) + "\nfile copying now!\n\n\n" + kDown +
                                "this file deleted!\n"),
            std::string::npos);
}

// A move deletes the file only when the destination holds a copy of it;
// one whose copy did not come about keeps the file and goes on.
TEST_F(FilerTest, MoveDeletesOnlyAFileWithACopy) {
  struct Case {
    const char* what;
    const char* dest;
    bool full_disk;
    bool copy_present;  // an identical D:\PICS\P01.MAG is there already
    bool as_link;       // that one a link to an identical file outside
    const char* says;
    bool deleted;
  };
  const Case cases[] = {
      // The destination is the file's own directory: its target is the file.
      {"own directory", "A:\\NEW", false, false, false, "A:\\NEW\\P01.MAG stay at directory!\n",
       false},
      // The copy stops half-way: the partial target is removed.
      // "はコ", the start of "was not copied".
      {"full disk", "D:\\PICS", true, false, false, "A:\\NEW\\P01.MAG\x82\xcd\x83\x52", false},
      // An identical copy elsewhere is a copy: the file goes.
      {"copy present", "D:\\PICS", false, true, false, "A:\\NEW\\P01.MAG stay at directory!\n",
       true},
      // A link at the name is taken, never the copy that stays: the file
      // it leads to is its owner's to take. The file is copied beside it.
      {"copy through a link", "D:\\PICS", false, true, true, "file copying now!\n", true},
  };
  for (const Case& c : cases) {
    Reset();
    AddImages(2);
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = c.dest; });
    if (c.full_disk) dos_->FailWriteAfter('D', 100, 0);
    if (c.copy_present && c.as_link) {
      dos_->AddFile("C:\\ELSE\\P01.MAG", MagWithAuthor("TAMA"));
      dos_->AddDir("D:\\PICS");
      dos_->AddLink("D:\\PICS\\P01.MAG", "C:\\ELSE\\P01.MAG");
    } else if (c.copy_present) {
      dos_->AddFile("D:\\PICS\\P01.MAG", MagWithAuthor("TAMA"));
    }
    // A move that kept its file did not do what was asked.
    EXPECT_EQ(Sweep("mq"), c.deleted ? 0 : 1) << c.what;
    EXPECT_EQ(dos_->Exists(Image(1)), !c.deleted) << c.what;
    EXPECT_EQ(dos_->Exists("D:\\PICS\\P01.MAG"), c.copy_present) << c.what;
    std::string out = dos_->StdOut();
    EXPECT_NE(out.find(c.says), std::string::npos) << c.what << ": " << out;
    EXPECT_EQ(out.find("this file deleted!") != std::string::npos, c.deleted) << c.what;
    EXPECT_EQ(Shown(), (std::vector<int>{1, 2})) << c.what;
    if (c.as_link) {
      EXPECT_TRUE(dos_->IsLinkEntry("D:\\PICS\\P01.MAG"));
      EXPECT_TRUE(dos_->Exists("D:\\PICS\\P01.000")) << c.what;
      EXPECT_TRUE(dos_->Exists("C:\\ELSE\\P01.MAG")) << c.what;
    }
  }
}

TEST_F(FilerTest, MoveWithAlwaysNormalFilesUnderTheAuthorToo) {
  SetOptions(*rs_, [&](RunOptions& o) { o.file_by_author = true; });
  AddImages(2);
  EXPECT_EQ(Sweep("mq"), 0);
  // First straight into the destination (no author known yet), then under its author.
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\P01.MAG"));
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\TAMA\\P01.MAG"));
  EXPECT_FALSE(dos_->Exists(Image(1)));
}

TEST_F(FilerTest, CopyWithAlwaysNormalMakesTheAuthorDirectory) {
  SetOptions(*rs_, [&](RunOptions& o) { o.file_by_author = true; });
  AddImages(2);
  EXPECT_EQ(Sweep("yq"), 0);
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\TAMA\\P01.MAG"));
}

// With -n, d files the file by its author first and deletes it only when
// that filing made or proved a copy; a file that was not filed is kept.
TEST_F(FilerTest, DeleteWithAlwaysNormalDeletesOnlyAFiledFile) {
  struct Case {
    const char* what;
    const char* search_user;  // -s
    bool full_disk;
    bool deleted;
    const char* says;  // on standard error
  };
  const Case cases[] = {
      {"filed", "", false, true, ""},
      {"-s asks for another author", "NEKO", false, false,
       "pixo: A:\\NEW\\P01.MAG was not deleted: nothing was filed, so it may be the only copy\n"},
      {"copy failed", "", true, false, "pixo: A:\\NEW\\P01.MAG was not deleted: "},
  };
  for (const Case& c : cases) {
    Reset();
    SetOptions(*rs_, [&](RunOptions& o) { o.file_by_author = true; });
    SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = c.search_user; });
    if (c.full_disk) dos_->FailWriteAfter('D', 100, 0);
    AddImages(2);
    // A delete that was asked for and not done is told by the status.
    EXPECT_EQ(Sweep("dq"), c.deleted ? 0 : 1) << c.what;
    EXPECT_EQ(dos_->Exists(Image(1)), !c.deleted) << c.what;
    EXPECT_EQ(dos_->Exists("D:\\PICS\\TAMA\\P01.MAG"), c.deleted) << c.what;
    EXPECT_EQ(dos_->StdOut().find("this file deleted!") != std::string::npos, c.deleted) << c.what;
    if (*c.says) {
      EXPECT_NE(dos_->StdErr().find(c.says), std::string::npos) << c.what << ": " << dos_->StdErr();
    }
  }
}

TEST_F(FilerTest, FailedDeletionOtherThanAccessDeniedGoesOn) {
  AddImages(3);
  // The viewer removes the file it shows, so the deletion finds nothing.
  dos_->AddProgram("C:\\BIN\\VIEW.EXE", [](MemoryDos& dos, std::string_view tail) {
    if (tail.find("P01") != std::string_view::npos) dos.DeleteFile("A:\\NEW\\P01.MAG");
  });
  EXPECT_EQ(Sweep("dq"), 1);  // the deletion asked for was not done
  std::string out = dos_->StdOut();
  EXPECT_EQ(out.find("not deleted"), std::string::npos);
  EXPECT_NE(dos_->StdErr().find("pixo: A:\\NEW\\P01.MAG was not deleted (DOS error 2)"),
            std::string::npos);
  EXPECT_EQ(out.find("this file deleted!"), std::string::npos);
  EXPECT_EQ(Shown(), (std::vector<int>{1, 2}));
}

// Another program saves the shown file anew while the viewer shows it: the
// file under the name is one the user never saw, and neither d nor m
// deletes it.
TEST_F(FilerTest, AFileSavedOverTheShownOneIsNeverDeleted) {
  for (const char* keys : {"dq", "mq"}) {
    Reset();
    AddImages(2);
    dos_->AddProgram("C:\\BIN\\VIEW.EXE", [](MemoryDos& dos, std::string_view tail) {
      if (tail.find("P01") == std::string_view::npos) return;
      dos.DeleteFile("A:\\NEW\\P01.MAG");
      dos.AddFile("A:\\NEW\\P01.MAG", MagWithAuthor("NEKO"));
    });
    EXPECT_EQ(Sweep(keys), 1) << keys;  // the erase asked for was not done
    EXPECT_EQ(dos_->Contents(Image(1)), MagWithAuthor("NEKO")) << keys;
    EXPECT_EQ(dos_->StdOut().find("this file deleted!"), std::string::npos) << keys;
    EXPECT_NE(dos_->StdErr().find("pixo: A:\\NEW\\P01.MAG was not deleted: it changed since "
                                  "pixo read it"),
              std::string::npos)
        << keys << ": " << dos_->StdErr();
  }
}

TEST_F(FilerTest, HelpShowsTheKeysAndThePromptAgain) {
  AddImages(1);
  EXPECT_EQ(Sweep("?n", "A:\\NEW\\P01.MAG"), 0);
  std::string help = std::string(kDelLine) + kDown +
                     "filer mode help message\n"
                     " y \xa5\xa5\xa5 copy this file\n"
                     " n \xa5\xa5\xa5 next file search\n"
                     " b \xa5\xa5\xa5 back file search\n"
                     " d \xa5\xa5\xa5 delete this file\n"
                     " m \xa5\xa5\xa5 move this file\n" +
                     kDown + kPrompt;
  std::string screen = dos_->Screen();
  EXPECT_EQ(screen.substr(screen.size() - help.size()), help);
}

// The viewer search: the directory the last viewer ran from, every PATH
// directory (the last one too), then the current directory.
TEST_F(FilerTest, ViewerAttemptOrder) {
  struct Case {
    const char* path;
    const char* exec_dir;  // configured LoaderDir, or null
    std::vector<std::string> programs;
    int status;
  };
  const Case cases[] = {
      {"C:\\DOS;C:\\BIN;", nullptr, {"C:\\DOS\\VIEW.EXE", "C:\\BIN\\VIEW.EXE"}, 0},
      {"C:\\DOS;C:\\BIN", nullptr, {"C:\\DOS\\VIEW.EXE", "C:\\BIN\\VIEW.EXE"}, 0},
      {"C:\\BIN", nullptr, {"C:\\BIN\\VIEW.EXE"}, 0},
      {"C:\\DOS;C:\\TOOLS", nullptr, {"C:\\DOS\\VIEW.EXE", "C:\\TOOLS\\VIEW.EXE", "VIEW.EXE"}, 1},
      {"", nullptr, {"VIEW.EXE"}, 1},
      {"", "C:\\BIN\\", {"C:\\BIN\\VIEW.EXE"}, 0},
      {"C:\\DOS;", "C:\\TOOLS\\", {"C:\\TOOLS\\VIEW.EXE", "C:\\DOS\\VIEW.EXE", "VIEW.EXE"}, 1},
  };
  for (const Case& c : cases) {
    Reset();
    dos_->AddDir("C:\\DOS");
    dos_->AddDir("C:\\TOOLS");
    if (*c.path) {
      dos_->SetEnv("PATH", c.path);
    } else {
      dos_->UnsetEnv("PATH");
    }
    if (c.exec_dir) {
      rs_->LoaderDir = c.exec_dir;
      rs_->LoaderDirKnown = true;
    }
    AddImages(1);
    EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), c.status) << c.path;
    std::vector<std::string> programs;
    for (const auto& run : dos_->Runs()) programs.push_back(run.program);
    EXPECT_EQ(programs, c.programs) << c.path;
    if (c.status == 1) {
      EXPECT_EQ(dos_->StdOut(), "MAGloader is not found!\n") << c.path;
    }
  }
}

// A viewer that is there but cannot be started counts as shown, as the
// screen has it; standard error says which one failed and how.
TEST_F(FilerTest, AViewerThatCannotStartIsShownOnStandardError) {
  struct Case {
    int code;
    bool diagnosed;
  };
  for (const Case& c : {Case{kDosOk, false}, Case{kDosBadFormat, true}, Case{8, true}}) {
    Reset();
    dos_->SetRunResult("C:\\BIN\\VIEW.EXE", c.code);
    AddImages(1);
    EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), 0) << c.code;
    EXPECT_NE(dos_->StdOut().find("A:\\NEW\\P01.MAG displayed"), std::string::npos) << c.code;
    if (c.diagnosed) {
      EXPECT_EQ(dos_->StdErr(),
                "pixo: the MAG viewer C:\\BIN\\VIEW.EXE could not be started (DOS "
                "error " +
                    std::to_string(c.code) + "); the file was not shown\n");
    } else {
      EXPECT_EQ(dos_->StdErr(), "");
    }
  }
}

// The viewer VIEW.EXE may be a program without extension: a host program.
TEST_F(FilerTest, AViewerWithoutExtensionServesUnderItsDosName) {
  Reset();
  dos_->DeleteFile("C:\\BIN\\VIEW.EXE");
  dos_->AddProgram("C:\\BIN\\VIEW");
  AddImages(1);
  EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), 0);
  ASSERT_EQ(dos_->Runs().size(), 1u);
  EXPECT_EQ(dos_->Runs()[0].result, 0);
  EXPECT_EQ(dos_->Runs()[0].tail, " A:\\NEW\\P01.MAG");
  EXPECT_NE(dos_->StdOut().find("A:\\NEW\\P01.MAG displayed"), std::string::npos);
}

TEST_F(FilerTest, ViewerDirectoryIsTriedFirstAtTheNextVisit) {
  dos_->AddDir("C:\\DOS");
  dos_->SetEnv("PATH", "C:\\DOS;C:\\BIN;");
  AddImages(2);
  EXPECT_EQ(Sweep("nn"), 0);
  std::vector<std::string> programs;
  for (const auto& run : dos_->Runs()) programs.push_back(run.program);
  EXPECT_EQ(programs, (std::vector<std::string>{"C:\\DOS\\VIEW.EXE", "C:\\BIN\\VIEW.EXE",
                                                "C:\\BIN\\VIEW.EXE"}));
  EXPECT_EQ(rs_->LoaderDir, "C:\\BIN\\");
}

TEST_F(FilerTest, MissingPathDirectoryEndsTheRun) {
  dos_->SetEnv("PATH", "C:\\NOWHERE;C:\\BIN;");
  AddImages(1);
  EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), 1);
  // "環境変数pathに誤りがあります." then the directory.
  EXPECT_EQ(dos_->StdOut(),
            "\x8a\xc2\x8b\xab\x95\xcf\x90\x94path\x82\xc9\x8c\xeb\x82\xe8\x82\xaa\x82\xa0\x82\xe8"
            "\x82\xdc\x82\xb7.\npath: C:\\NOWHERE\\\n");
}

// A viewer that can no longer be found ends the run after the files
// before it, with the status of an earlier failure where there is one.
TEST_F(FilerTest, AViewerLostOnTheWayEndsTheRunWithTheFirstFailuresStatus) {
  AddImages(3);
  dos_->FailReadAfter(Image(1), 0, 30);
  // The viewer is gone once it has shown the first file.
  dos_->AddProgram("C:\\BIN\\VIEW.EXE",
                   [](MemoryDos& dos, std::string_view) { dos.DeleteFile("C:\\BIN\\VIEW.EXE"); });
  EXPECT_EQ(Sweep("y"), 30);
  const std::string out = dos_->StdOut();
  EXPECT_NE(dos_->StdErr().find("A:\\NEW\\P01.MAG"), std::string::npos) << dos_->StdErr();
  EXPECT_TRUE(out.ends_with("MAGloader is not found!\n")) << out;
  EXPECT_EQ(Shown(), (std::vector<int>{1}));
}

// A file no viewer line covers is stepped over; standard error says so
// once for each extension met.
TEST_F(FilerTest, FileWithoutViewerIsSteppedOverAndSaidOncePerExtension) {
  for (const char* name : {"CAT.PI", "DOG.PI", "OWL.FAR", "README"}) {
    dos_->AddFile(std::string("A:\\NEW\\") + name, MagWithAuthor("TAMA"));
    rs_->CurrentPath = std::string("A:\\NEW\\") + name;
    EXPECT_EQ(VisitFile(*rs_).result, FileResult::kLeftOut);
    EXPECT_EQ(rs_->VisitResult, kVisitDone);
  }
  EXPECT_TRUE(dos_->Runs().empty());
  EXPECT_EQ(dos_->Screen(), "");
  EXPECT_EQ(dos_->StdOut(), "");
  EXPECT_EQ(dos_->StdErr(),
            "pixo: no viewer line of pixo.def covers .PI files (such as A:\\NEW\\CAT.PI); the "
            "filer steps over them\n"
            "pixo: no viewer line of pixo.def covers .FAR files (such as A:\\NEW\\OWL.FAR); the "
            "filer steps over them\n"
            "pixo: no viewer line of pixo.def covers files without an extension (such as "
            "A:\\NEW\\README); the filer steps over them\n");
}

TEST_F(FilerTest, ViewerGetsItsArgumentsBeforeThePath) {
  rs_->LoaderTable[1].args = "-x";
  AddImages(1);
  Sweep("n", "A:\\NEW\\P01.MAG");
  ASSERT_EQ(dos_->Runs().size(), 1u);
  EXPECT_EQ(dos_->Runs()[0].tail, "-x A:\\NEW\\P01.MAG");
}

// The current-directory step never runs a viewer from the temporary base:
// what lies there was put there by an archive or by whoever shares it.
TEST_F(FilerTest, NoViewerRunsFromTheTemporaryBase) {
  dos_->UnsetEnv("PATH");
  dos_->SetCurrentDir("C:\\TEMP");
  dos_->AddProgram("C:\\TEMP\\VIEW.EXE");
  AddImages(1);
  EXPECT_EQ(Sweep("n", "A:\\NEW\\P01.MAG"), 1);
  EXPECT_TRUE(dos_->Runs().empty());
  EXPECT_EQ(dos_->StdOut(), "MAGloader is not found!\n");
}

}  // namespace
}  // namespace pixo
