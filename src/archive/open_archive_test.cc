#include "archive/open_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/image_files.h"
#include "testing/logic_fixture.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

// A machine with the archive A:\NEW\CAT.LZH (and .ZIP), the temporary base
// C:\TEMP and the destination D:\PICS, and a run state ready for archives.
class OpenArchiveTest : public LogicTest {
 protected:
  void SetUp() override { Reset(); }

  void Reset() {
    NewMachine("C:\\TEMP");
    dos_->AddDir("C:\\DOS");
    dos_->AddDir("C:\\BIN");
    dos_->AddDir("D:\\PICS");
    dos_->SetCurrentDir("C:\\HERE");  // where the run started
    dos_->AddFile("A:\\NEW\\CAT.LZH", "lzh bytes");
    dos_->AddFile("A:\\NEW\\CAT.ZIP", "zip bytes");
    rs_->LzhMode = true;
    SetLoaders({"MAG", "PI"});
  }

  void SetLoaders(const std::vector<std::string>& exts) {
    for (int k = 1; k <= kLoaderCapacity; ++k) rs_->LoaderTable[k] = LoaderEntry();
    int k = 0;
    for (const std::string& ext : exts) {
      rs_->LoaderTable[++k].ext = ext;
      rs_->LoaderTable[k].name = "VIEW.EXE";
    }
    rs_->LoaderCount = static_cast<int16_t>(k);
  }

  // An archiver at path that unpacks `files` (name, bytes) into the
  // directory named by the word of its tail that ends in `\`.
  void AddArchiver(const std::string& path,
                   std::vector<std::pair<std::string, std::string>> files) {
    dos_->AddProgram(path, [files](MemoryDos& dos, std::string_view tail) {
      std::string dest;
      size_t start = 0;
      std::string words(tail);
      while (start <= words.size()) {
        size_t blank = words.find(' ', start);
        std::string word =
            words.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (!word.empty() && word.back() == '\\') dest = word;
        if (blank == std::string::npos) break;
        start = blank + 1;
      }
      for (const auto& [name, bytes] : files) dos.AddFile(dest + name, bytes);
    });
  }

  std::vector<std::string> ProgramsRun() const {
    std::vector<std::string> programs;
    for (const auto& run : dos_->Runs()) programs.push_back(run.program);
    return programs;
  }

  // Opens and files the archive; what came of it.
  FileOutcome Open(const char* archive) {
    rs_->CurrentPath = archive;
    return OpenArchive(*rs_);
  }
};

TEST_F(OpenArchiveTest, TriesEachPathDirectoryUntilTheArchiverIsFound) {
  dos_->SetEnv("PATH", "C:\\DOS;C:\\BIN;");
  AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  Open("A:\\NEW\\CAT.LZH");
  ASSERT_EQ(ProgramsRun(), (std::vector<std::string>{"C:\\DOS\\LHA.EXE", "C:\\BIN\\LHA.EXE"}));
  EXPECT_EQ(dos_->Runs()[1].tail, "e -n2 A:\\NEW\\CAT.LZH C:\\TEMP\\$pixo$\\");
  EXPECT_EQ(dos_->Contents("D:\\PICS\\TAMA\\CAT.LZH"), "lzh bytes");
  EXPECT_FALSE(dos_->Exists("C:\\TEMP\\$pixo$"));
}

TEST_F(OpenArchiveTest, ZipTailNamesTheWorkDirectoryFirstAndEndsInNull) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  rs_->LzhMode = false;
  rs_->ZipMode = true;
  AddArchiver("C:\\BIN\\PKUNZIP.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  Open("A:\\NEW\\CAT.ZIP");
  ASSERT_EQ(dos_->Runs().size(), 1u);
  EXPECT_EQ(dos_->Runs()[0].tail, "e C:\\TEMP\\$pixo$\\ A:\\NEW\\CAT.ZIP>null");
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\TAMA\\CAT.ZIP"));
}

// A last PATH directory without ';' is searched too, then the current
// directory; a PATH ending in ';' gives the same attempts. The current
// directory is never searched while it is the temporary base or the work
// directory (after an archive, pixo itself made the base current), nor is
// a directory whose program path would not fit 79 bytes.
TEST_F(OpenArchiveTest, AttemptOrderAlongPath) {
  const std::string deep = "C:\\" + std::string(8, 'D') + "\\" + std::string(8, 'E') + "\\" +
                           std::string(8, 'F') + "\\" + std::string(8, 'G') + "\\" +
                           std::string(8, 'H') + "\\" + std::string(8, 'I') + "\\" +
                           std::string(8, 'J') + "\\" + std::string(7, 'K');  // 73 bytes
  struct Case {
    std::string path;
    const char* current;
    std::vector<std::string> programs;
  };
  const Case cases[] = {
      {"C:\\DOS;C:\\BIN", "C:\\HERE", {"C:\\DOS\\LHA.EXE", "C:\\BIN\\LHA.EXE", "LHA.EXE"}},
      {"C:\\DOS;C:\\BIN;", "C:\\HERE", {"C:\\DOS\\LHA.EXE", "C:\\BIN\\LHA.EXE", "LHA.EXE"}},
      {"C:\\DOS", "C:\\HERE", {"C:\\DOS\\LHA.EXE", "LHA.EXE"}},
      {"", "C:\\HERE", {"LHA.EXE"}},
      {"C:\\DOS;", "C:\\TEMP", {"C:\\DOS\\LHA.EXE"}},
      {"C:\\DOS;", "C:\\TEMP\\$pixo$", {"C:\\DOS\\LHA.EXE"}},
      {"", "c:\\temp\\", {}},
      {deep + ";C:\\DOS;", "C:\\HERE", {"C:\\DOS\\LHA.EXE", "LHA.EXE"}},
  };
  for (const Case& c : cases) {
    Reset();
    SetLoaders({"MAG"});
    dos_->SetCurrentDir(c.current);
    dos_->AddDir(deep);
    dos_->AddProgram(deep + "\\LHA.EXE");   // never reached: its path does not fit
    dos_->AddProgram("C:\\TEMP\\LHA.EXE");  // planted where others can write
    if (!c.path.empty()) dos_->SetEnv("PATH", c.path);
    Open("A:\\NEW\\CAT.LZH");
    EXPECT_EQ(ProgramsRun(), c.programs) << "PATH " << c.path;
    EXPECT_EQ(dos_->StdErr().find("is longer than 79 bytes") != std::string::npos,
              c.path.find(deep) == 0)
        << "PATH " << c.path;
    // Found nowhere: the archive itself goes to etc.
    EXPECT_TRUE(dos_->Exists("D:\\PICS\\etc\\CAT.LZH")) << "PATH " << c.path;
  }
}

TEST_F(OpenArchiveTest, MissingPathDirectoryEndsTheSearchAndSkipsTheArchive) {
  dos_->SetEnv("PATH", "C:\\NOWHERE;C:\\BIN;");
  AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  Open("A:\\NEW\\CAT.LZH");
  ASSERT_EQ(dos_->Runs().size(), 1u);
  EXPECT_EQ(dos_->Runs()[0].result, 3);
  EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{});
  EXPECT_EQ(dos_->StdOut(), "");
}

TEST_F(OpenArchiveTest, ConfiguredArchiverNameIsCutTo13Bytes) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  rs_->LzhToolSet = true;
  rs_->LzhTool = "C:\\TOOLS\\LHA.EXE";
  Open("A:\\NEW\\CAT.LZH");
  ASSERT_FALSE(dos_->Runs().empty());
  EXPECT_EQ(dos_->Runs()[0].program, "C:\\BIN\\C:\\TOOLS\\LHA.");
}

// An archiver that pixo.def names may be a program without a DOS
// extension under that name; the built-in name is only the program itself.
TEST_F(OpenArchiveTest, OnlyAConfiguredArchiverMayBeAProgramWithoutExtension) {
  struct Case {
    const char* tool;  // the @LZH= value; null for the built-in LHA.EXE
    const char* program;
    const char* filed;
  };
  const Case cases[] = {
      {"MYLHA.EXE", "C:\\BIN\\MYLHA", "D:\\PICS\\TAMA\\CAT.LZH"},
      {nullptr, "C:\\BIN\\LHA", "D:\\PICS\\etc\\CAT.LZH"},
  };
  for (const Case& c : cases) {
    Reset();
    dos_->SetEnv("PATH", "C:\\BIN;");
    if (c.tool) {
      rs_->LzhToolSet = true;
      rs_->LzhTool = c.tool;
    }
    AddArchiver(c.program, {{"CAT.MAG", MagWithAuthor("TAMA")}});
    Open("A:\\NEW\\CAT.LZH");
    EXPECT_TRUE(dos_->Exists(c.filed)) << c.program;
  }
}

// Which unpacked file decides the author: the first table extension that
// has a file, and of those files the last one the search returns.
TEST_F(OpenArchiveTest, ImageScanChoosesByTableOrderThenLastHit) {
  struct Case {
    std::vector<std::string> loaders;
    std::vector<std::pair<std::string, std::string>> files;
    const char* filed;  // where the archive lands
  };
  const Case cases[] = {
      {{"MAG", "PI"},
       {{"README.DOC", "text"}, {"CAT.PI", MagWithAuthor("PIKO")}},
       "D:\\PICS\\PIKO\\CAT.LZH"},
      {{"MAG", "PI"},
       {{"X.PI", MagWithAuthor("PIKO")}, {"Y.MAG", MagWithAuthor("MAGU")}},
       "D:\\PICS\\MAGU\\CAT.LZH"},
      {{"MAG"},
       {{"A.MAG", MagWithAuthor("FIRST")}, {"B.MAG", MagWithAuthor("LAST")}},
       "D:\\PICS\\LAST\\CAT.LZH"},
      // No image, but the table names LZH: the archive itself matches.
      {{"MAG", "LZH"}, {{"README.DOC", "text"}}, "D:\\PICS\\etc\\CAT.LZH"},
  };
  for (const Case& c : cases) {
    Reset();
    dos_->SetEnv("PATH", "C:\\BIN;");
    SetLoaders(c.loaders);
    AddArchiver("C:\\BIN\\LHA.EXE", c.files);
    Open("A:\\NEW\\CAT.LZH");
    EXPECT_TRUE(dos_->Exists(c.filed)) << c.filed;
    EXPECT_FALSE(dos_->Exists("C:\\TEMP\\$pixo$")) << c.filed;
  }
}

TEST_F(OpenArchiveTest, ArchiveWithoutImageIsSkippedSilently) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  SetLoaders({"mag"});  // a lower-case extension never matches
  AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  Open("A:\\NEW\\CAT.LZH");
  EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{});
  EXPECT_EQ(dos_->StdOut(), "");
  EXPECT_FALSE(dos_->Exists("C:\\TEMP\\$pixo$"));
}

// A pixo.def without viewer lines cannot tell an archive's image; with -r
// such an archive is met only deep in a tree, after start-up. It is left
// where it is with the reason, and the run ends as a pixo.def that cannot
// be used does.
TEST_F(OpenArchiveTest, WithoutViewerLinesAnArchiveIsLeftWithTheReason) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  SetLoaders({});
  AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  const FileOutcome outcome = Open("A:\\NEW\\CAT.LZH");
  EXPECT_EQ(outcome.result, FileResult::kSkipped);
  EXPECT_EQ(outcome.status, kExitConfig);
  EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{});
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.LZH"));
  EXPECT_EQ(dos_->StdOut(), "");
  EXPECT_NE(dos_->StdErr().find("defines no viewer line"), std::string::npos) << dos_->StdErr();
  EXPECT_FALSE(dos_->Exists("C:\\TEMP\\$pixo$"));
}

TEST_F(OpenArchiveTest, WorkDirectoryThatCannotBeEnteredSkipsTheArchive) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  dos_->AddFile("C:\\TEMP\\$pixo$", "a file where the work directory should be");
  dos_->AddFile("C:\\TEMP\\OTHER.MAG", MagWithAuthor("OTHER"));
  AddArchiver("C:\\BIN\\LHA.EXE", {});
  Open("A:\\NEW\\CAT.LZH");
  EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{});
  EXPECT_TRUE(dos_->Exists("C:\\TEMP\\OTHER.MAG"));
}

// A work directory that start-up found unusable (too long to name its
// files, no temporary base, not this user's own) is never made or unpacked
// into; each archive is skipped and the run says why once.
TEST_F(OpenArchiveTest, WithoutAUsableWorkDirectoryArchivesAreSkippedWithOneLine) {
  for (uint8_t state : {kWorkDirTooLong, kWorkDirNoBase, kWorkDirNoName, kWorkDirNotOwn}) {
    Reset();
    dos_->SetEnv("PATH", "C:\\BIN;");
    AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
    rs_->WorkDirState = state;
    Open("A:\\NEW\\CAT.LZH");
    Open("A:\\NEW\\CAT.LZH");
    EXPECT_TRUE(dos_->Runs().empty()) << int{state};
    EXPECT_FALSE(dos_->Exists("C:\\TEMP\\$pixo$")) << int{state};
    EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{}) << int{state};
    EXPECT_EQ(dos_->StdOut(), "");
    std::string err = dos_->StdErr();
    EXPECT_EQ(err.rfind("pixo: ", 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line only: " << err;
  }
}

// An archive whose command tail would pass 126 bytes is skipped: cut, the
// tail would name another directory to unpack into.
TEST_F(OpenArchiveTest, ArchiveWhoseTailWouldNotFitIsSkipped) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  AddArchiver("C:\\BIN\\LHA.EXE", {{"CAT.MAG", MagWithAuthor("TAMA")}});
  // "e -n2 " + 79 + " " + 40 + "\\" = 127 bytes; with a base one shorter, 126.
  const std::string dir = "A:\\" + std::string(8, 'A') + "\\" + std::string(8, 'B') + "\\" +
                          std::string(8, 'C') + "\\" + std::string(8, 'D') + "\\" +
                          std::string(8, 'E') + "\\" + std::string(8, 'F') + "\\" +
                          std::string(9, 'G');  // 67 bytes with its closing backslash
  const std::string archive = dir + "\\" + "12345678.LZH";
  ASSERT_EQ(archive.size(), 79u);
  dos_->AddFile(archive, "lzh bytes");
  struct Case {
    std::string base;
    bool runs;
  };
  for (const Case& c : {Case{"C:\\" + std::string(24, 'T') + "\\" + std::string(5, 'U'), false},
                        Case{"C:\\" + std::string(24, 'T') + "\\" + std::string(4, 'U'), true}}) {
    dos_->AddDir(c.base);
    rs_->TmpBase = c.base + "\\";
    rs_->WorkDir = c.base + "\\$pixo$";
    size_t runs = dos_->Runs().size();
    Open(archive.c_str());
    EXPECT_EQ(dos_->Runs().size() > runs, c.runs) << c.base;
    if (!c.runs) {
      EXPECT_NE(dos_->StdErr().find("more than 126"), std::string::npos);
      EXPECT_FALSE(dos_->Exists(rs_->WorkDir.View()));
    } else {
      EXPECT_EQ(dos_->Runs().back().tail.size(), 126u);
    }
  }
}

TEST_F(OpenArchiveTest, FindLastWithExtKeepsCurrentPathWithoutHit) {
  dos_->AddDir("C:\\TEMP\\$pixo$");
  dos_->SetCurrentDir("C:\\TEMP\\$pixo$");
  rs_->CurrentPath = "A:\\NEW\\CAT.LZH";
  FindLastWithExt(*rs_, ".MAG");
  EXPECT_EQ(rs_->CurrentPath, "A:\\NEW\\CAT.LZH");
  EXPECT_EQ(rs_->CurExt, ".LZH");
  dos_->AddFile("C:\\TEMP\\$pixo$\\B.MAG", "b");
  dos_->AddFile("C:\\TEMP\\$pixo$\\A.MAG", "a");
  FindLastWithExt(*rs_, ".MAG");
  EXPECT_EQ(rs_->CurrentPath, "C:\\TEMP\\$pixo$\\B.MAG");
  EXPECT_EQ(rs_->CurName, "B");
}

}  // namespace
}  // namespace pixo
