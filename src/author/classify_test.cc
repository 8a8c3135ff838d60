#include "author/classify.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "state/fixed_lines.h"
#include "support/image_files.h"
#include "testing/logic_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using namespace std::string_literals;

const std::string kNoUserName(lines::kNoUserName);

using test_support::HeaderWith;

// A MAG header as encoders write it, with a comment of its own unless given.
std::string MagHeader(const std::string& author, const std::string& comment = "a comment") {
  return test_support::EncoderMagHeader(author, comment);
}

class ClassifyByAuthorTest : public LogicTest {
 protected:
  void SetUp() override { NewBatchMachine(); }

  // Classifies and files the file; the status its outcome gives the run.
  int Classify(const std::string& path) {
    rs_->CurrentPath = path;
    FileOutcome outcome;
    const int exit = Run([&outcome](RunState& r) { outcome = ClassifyByAuthor(r); });
    EXPECT_EQ(exit, -1) << path << ": the run ended";
    return outcome.status;
  }

  // Every file below D:\PICS, as "DIR\NAME".
  std::vector<std::string> Filed() {
    std::vector<std::string> out;
    for (const std::string& dir : dos_->ListDir("D:\\PICS")) {
      if (!dos_->IsDir("D:\\PICS\\" + dir)) {
        out.push_back(dir);
        continue;
      }
      for (const std::string& name : dos_->ListDir("D:\\PICS\\" + dir)) {
        out.push_back(dir + "\\" + name);
      }
    }
    return out;
  }
};

using Files = std::vector<std::string>;

struct FilingCase {
  const char* what;
  std::string name;
  std::string contents;
  std::string etc_option;
  Files filed;
};

TEST_F(ClassifyByAuthorTest, FilesEachImageUnderItsCleanedAuthor) {
  const std::string pi_header = HeaderWith("Pi\x1a", 1, "PiUser:Kuro\x1a", 20);
  const FilingCase cases[] = {
      {"a MAG author", "CAT.MAG", MagHeader("Tama"), "", {"TAMA\\CAT.MAG"}},
      {"a PI author after PiUser:", "CAT.PI", pi_header, "", {"KURO\\CAT.PI"}},
      {"the tag decides, not the extension", "CAT.PI", MagHeader("Tama"), "", {"TAMA\\CAT.PI"}},
      {"a FAR author from position 9",
       "CAT.FAR",
       HeaderWith("FALDTA ", 1, "Mike\x1a", 9),
       "",
       {"MIKE\\CAT.FAR"}},
      {"a Shift-JIS author",
       "CAT.MAG",
       MagHeader("\x82\xbd\x82\xdc"),
       "",
       {"\x82\xbd\x82\xdc\\CAT.MAG"}},
      {"an image without tag falls back to etc",
       "CAT.MAG",
       std::string(128, 'x'),
       "",
       {"ETC\\CAT.MAG"}},
      {"an image without tag falls back to the -e name",
       "CAT.MAG",
       std::string(128, 'x'),
       "MISC",
       {"MISC\\CAT.MAG"}},
      {"MAKI02 at 116 leaves no author",
       "CAT.MAG",
       HeaderWith("MAKI02", 116, "", 0),
       "",
       {"ETC\\CAT.MAG"}},
      {"a file that is no image goes to etc, -e or not",
       "CAT.LZH",
       "short",
       "MISC",
       {"ETC\\CAT.LZH"}},
      {"a file without extension goes to etc", "README", "short", "", {"ETC\\README"}},
      {"a suspect byte that cannot be made falls back",
       "CAT.MAG",
       MagHeader("Ta*ma"),
       "MISC",
       {"MISC\\CAT.MAG"}},
      {"a control byte never reaches a path",
       "CAT.MAG",
       MagHeader("Ta\x01ma"),
       "MISC",
       {"MISC\\CAT.MAG"}},
      {"a lone CR never reaches a path", "CAT.MAG", MagHeader("Ta\rma"), "", {"ETC\\CAT.MAG"}},
      {"an author that names the root stays below the destination",
       "CAT.MAG",
       MagHeader("\\"),
       "",
       {"ETC\\CAT.MAG"}},
      {"an author that is a path stays below the destination",
       "CAT.MAG",
       MagHeader("\\X"),
       "",
       {"ETC\\CAT.MAG"}},
      {"a double-byte author whose second byte is 0x5C is one name",
       "CAT.MAG",
       MagHeader("\x95\x5c"),
       "",
       {"\x95\x5c\\CAT.MAG"}},
  };
  for (const FilingCase& c : cases) {
    SetUp();
    dos_->AddFile("A:\\NEW\\" + c.name, c.contents);
    if (!c.etc_option.empty())
      SetOptions(*rs_, [&](RunOptions& o) { o.etc_dir_name = c.etc_option; });
    EXPECT_EQ(Classify("A:\\NEW\\" + c.name), 0) << c.what;
    EXPECT_EQ(Filed(), c.filed) << c.what;
    EXPECT_EQ(dos_->CurrentDirOf('C'), "C:\\TMP") << c.what;
    EXPECT_EQ(dos_->CurrentDrive(), 'C') << c.what;
  }
}

struct FilterCase {
  const char* what;
  std::string search;
  std::string name;
  std::string contents;
  Files filed;
  std::string out;  // standard output besides the filing lines
};

TEST_F(ClassifyByAuthorTest, SearchUserIsAnExactSubstringOfTheRawText) {
  const std::string no_tag(128, 'x');
  const FilterCase cases[] = {
      {"the author itself", "Tama", "CAT.MAG", MagHeader("Tama"), {"TAMA\\CAT.MAG"}, ""},
      {"case matters", "Tama", "CAT.MAG", MagHeader("tama"), {}, ""},
      {"comment text counts",
       "Tama",
       "CAT.MAG",
       MagHeader("Kuro", "drawn for Tama"),
       {"KURO\\CAT.MAG"},
       ""},
      {"a file that is no image matches within etc", "tc", "CAT.LZH", "x", {"ETC\\CAT.LZH"}, ""},
      {"a file that is no image is dropped otherwise", "Tama", "CAT.LZH", "x", {}, ""},
      {"no room for an author drops it silently",
       "Tama",
       "CAT.MAG",
       HeaderWith("MAKI02", 116, "", 0),
       {},
       ""},
      {"an image without tag is reported",
       "Tama",
       "CAT.MAG",
       no_tag,
       {},
       "A:\\NEW\\CAT.MAG" + kNoUserName + "\n"},
  };
  for (const FilterCase& c : cases) {
    SetUp();
    dos_->AddFile("A:\\NEW\\" + c.name, c.contents);
    SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = c.search; });
    EXPECT_EQ(Classify("A:\\NEW\\" + c.name), 0) << c.what;
    EXPECT_EQ(Filed(), c.filed) << c.what;
    if (c.filed.empty()) {
      EXPECT_EQ(dos_->StdOut(), c.out) << c.what;
    }
  }
}

TEST_F(ClassifyByAuthorTest, ShortHeaderFailsTheFileWith2) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", MagHeader("Tama").substr(0, 127));
  EXPECT_EQ(Classify("A:\\NEW\\CAT.MAG"), kExitHeaderFailure);
  EXPECT_EQ(dos_->StdOut(), "");
  EXPECT_NE(dos_->StdErr().find("shorter than 128 bytes (127)"), std::string::npos);
  EXPECT_EQ(dos_->OpenHandleCount(), 0);
}

TEST_F(ClassifyByAuthorTest, FailedHeaderReadEndsWith2) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", MagHeader("Tama"));
  dos_->FailReadAfter("A:\\NEW\\CAT.MAG", 0, 30);
  EXPECT_EQ(Classify("A:\\NEW\\CAT.MAG"), kExitHeaderFailure);
  EXPECT_TRUE(Filed().empty());
}

TEST_F(ClassifyByAuthorTest, MissingImageIsARuntimeError) {
  EXPECT_EQ(Classify("A:\\NEW\\GONE.MAG"), 2);
  EXPECT_EQ(dos_->StdOut().rfind("Runtime error 2 at ", 0), 0u) << dos_->StdOut();
}

TEST_F(ClassifyByAuthorTest, DebugFileHoldsTheRawTextOfTheLastDump) {
  SetOptions(*rs_, [&](RunOptions& o) { o.debug = true; });
  dos_->AddFile("A:\\NEW\\A.MAG", MagHeader("Tama"));
  dos_->AddFile("A:\\NEW\\B.MAG", HeaderWith("MAKI02", 100, "", 0));
  ASSERT_EQ(Classify("A:\\NEW\\A.MAG"), 0);
  std::string first = dos_->Contents("A:\\NEW\\PIXO.DEB");
  ASSERT_EQ(first.size(), 80u);
  EXPECT_EQ(static_cast<uint8_t>(first[0]), 79);
  EXPECT_EQ(first.substr(1), MagHeader("Tama").substr(13, 79));

  ASSERT_EQ(Classify("A:\\NEW\\B.MAG"), 0);
  std::string second = dos_->Contents("A:\\NEW\\PIXO.DEB");
  ASSERT_EQ(second.size(), 80u);
  EXPECT_EQ(static_cast<uint8_t>(second[0]), 16);  // positions 113 to 128
  EXPECT_EQ(second.substr(1, 16), std::string(16, '\0'));
}

TEST_F(ClassifyByAuthorTest, DebugFileAtARootStartDirectory) {
  SetOptions(*rs_, [&](RunOptions& o) { o.debug = true; });
  rs_->StartDir = "A:\\";
  dos_->AddFile("A:\\NEW\\A.MAG", MagHeader("Tama"));
  ASSERT_EQ(Classify("A:\\NEW\\A.MAG"), 0);
  EXPECT_EQ(dos_->Contents("A:\\PIXO.DEB").size(), 80u);
}

TEST_F(ClassifyByAuthorTest, DebugFileNotDumpedForAFilteredFile) {
  SetOptions(*rs_, [&](RunOptions& o) { o.debug = true; });
  SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = "Kuro"; });
  dos_->AddFile("A:\\NEW\\A.MAG", MagHeader("Tama"));
  ASSERT_EQ(Classify("A:\\NEW\\A.MAG"), 0);
  EXPECT_FALSE(dos_->Exists("A:\\NEW\\PIXO.DEB"));
}

TEST_F(ClassifyByAuthorTest, DebugFileThatCannotBeMadeIsError103) {
  SetOptions(*rs_, [&](RunOptions& o) { o.debug = true; });
  rs_->StartDir = "A:\\MISSING";
  dos_->AddFile("A:\\NEW\\A.MAG", MagHeader("Tama"));
  EXPECT_EQ(Classify("A:\\NEW\\A.MAG"), 103);
  EXPECT_EQ(dos_->StdOut(), "Runtime error 103 at DebugDumpUser/write\n");
}

TEST_F(ClassifyByAuthorTest, ImageWithoutTagInAnArchiveIsReportedByItsOwnPath) {
  dos_->AddFile("A:\\NEW\\PACK.ZIP", "archive bytes");
  dos_->AddFile("C:\\TMP\\$PIXO$\\CAT.MAG", std::string(128, 'x'));
  dos_->SetCurrentDir("C:\\TMP\\$PIXO$");
  rs_->ZipMode = true;
  SetOptions(*rs_, [&](RunOptions& o) { o.author_filter = "Tama"; });
  rs_->ArchivePath = "A:\\NEW\\PACK.ZIP";
  EXPECT_EQ(Classify("C:\\TMP\\$PIXO$\\CAT.MAG"), 0);
  EXPECT_EQ(dos_->StdOut(), "C:\\TMP\\$PIXO$\\CAT.MAG" + kNoUserName + "\n");
  EXPECT_TRUE(Filed().empty());
}

TEST_F(ClassifyByAuthorTest, FileAfterACollisionIsStillReadAsAnImage) {
  dos_->AddFile("D:\\PICS\\TAMA\\A.MAG", "an older, different file");
  dos_->AddFile("A:\\NEW\\A.MAG", MagHeader("Tama"));
  dos_->AddFile("A:\\NEW\\B.MAG", MagHeader("Tama"));
  ASSERT_EQ(Classify("A:\\NEW\\A.MAG"), 0);
  ASSERT_EQ(Classify("A:\\NEW\\B.MAG"), 0);
  EXPECT_EQ(Filed(), (Files{"TAMA\\A.000", "TAMA\\A.MAG", "TAMA\\B.MAG"}));
}

}  // namespace
}  // namespace pixo
