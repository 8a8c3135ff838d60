#include "archive/open_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/images.h"
#include "testing/logic_fixture.h"

namespace pixo {
namespace {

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
    dos_->SetCurrentDir("C:\\TEMP");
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

  void Open(const char* archive) {
    rs_->CurrentPath = archive;
    OpenArchive(*rs_);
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
// directory; a PATH ending in ';' gives the same attempts.
TEST_F(OpenArchiveTest, AttemptOrderAlongPath) {
  struct Case {
    const char* path;
    std::vector<std::string> programs;
  };
  const Case cases[] = {
      {"C:\\DOS;C:\\BIN", {"C:\\DOS\\LHA.EXE", "C:\\BIN\\LHA.EXE", "LHA.EXE"}},
      {"C:\\DOS;C:\\BIN;", {"C:\\DOS\\LHA.EXE", "C:\\BIN\\LHA.EXE", "LHA.EXE"}},
      {"C:\\DOS", {"C:\\DOS\\LHA.EXE", "LHA.EXE"}},
      {"", {"LHA.EXE"}},
  };
  for (const Case& c : cases) {
    Reset();
    SetLoaders({"MAG"});
    if (*c.path) dos_->SetEnv("PATH", c.path);
    Open("A:\\NEW\\CAT.LZH");
    EXPECT_EQ(ProgramsRun(), c.programs) << "PATH " << c.path;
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

TEST_F(OpenArchiveTest, WorkDirectoryThatCannotBeEnteredSkipsTheArchive) {
  dos_->SetEnv("PATH", "C:\\BIN;");
  dos_->AddFile("C:\\TEMP\\$pixo$", "a file where the work directory should be");
  dos_->AddFile("C:\\TEMP\\OTHER.MAG", MagWithAuthor("OTHER"));
  AddArchiver("C:\\BIN\\LHA.EXE", {});
  Open("A:\\NEW\\CAT.LZH");
  EXPECT_EQ(dos_->ListDir("D:\\PICS"), std::vector<std::string>{});
  EXPECT_TRUE(dos_->Exists("C:\\TEMP\\OTHER.MAG"));
}

TEST_F(OpenArchiveTest, TooLongWorkDirectoryIsReportedOnceAndArchivesSkipped) {
  rs_->WorkDir = "C:\\" + std::string(61, 'T') + "\\$pixo$";
  ASSERT_GT(rs_->WorkDir.Length(), 66);
  Open("A:\\NEW\\CAT.LZH");
  Open("A:\\NEW\\CAT.LZH");
  EXPECT_TRUE(dos_->Runs().empty());
  EXPECT_EQ(dos_->StdOut(), "");
  std::string out = dos_->StdErr();
  EXPECT_NE(out.find("too long"), std::string::npos);
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line only";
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
