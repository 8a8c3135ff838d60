#include "config/read_config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/def_encoding.h"
#include "platform/memory_dos.h"
#include "state/fixed_lines.h"
#include "testing/run_to_exit.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

const std::string kMissing =
    std::string(lines::kDefMissing) + "\n" + std::string(lines::kDefRename) + "\n";
const std::string kNoLoader = std::string(lines::kNoLoader) + "\n";

constexpr const char* kDefPath = "C:\\PIXO\\PIXO.DEF";

class ReadConfigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dos_.AddDir("C:\\PIXO");
    rs_->ProgramDir = "C:\\PIXO\\";
  }

  int ReadDef(const std::string& bytes, uint16_t attr = kAttrArchive) {
    dos_.AddFile(kDefPath, bytes, attr);
    return RunToExit(*rs_, ReadConfig);
  }

  std::string Alias(int i) { return std::string(rs_->AliasTable[i].name.View()); }

  MemoryDos dos_;
  std::unique_ptr<RunState> rs_ = std::make_unique<RunState>(&dos_);
};

TEST_F(ReadConfigTest, TheWorkedExampleFillsEveryTable) {
  EXPECT_EQ(ReadDef("; viewers\r\n"
                    "*MAG=MLD.EXE /v\r\n"
                    "*PI=PIL.EXE\r\n"
                    "@EXEC=C:\\VIEW\\\r\n"
                    "\r\n"
                    "TAMA,tama,Tama\r\n"
                    "NEKO,neko\r\n"),
            -1);
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.OpenHandleCount(), 0);

  EXPECT_EQ(rs_->LoaderCount, 2);
  EXPECT_EQ(rs_->LoaderTable[1].ext, "MAG");
  EXPECT_EQ(rs_->LoaderTable[1].name, "MLD.EXE");
  EXPECT_EQ(rs_->LoaderTable[1].args, "/v");
  EXPECT_EQ(rs_->LoaderTable[2].ext, "PI");
  EXPECT_EQ(rs_->LoaderTable[2].name, "PIL.EXE");
  EXPECT_EQ(rs_->LoaderTable[2].args, "");
  for (int i = 3; i <= kLoaderCapacity; ++i) {
    EXPECT_TRUE(rs_->LoaderTable[i].ext.Empty());
    EXPECT_TRUE(rs_->LoaderTable[i].name.Empty());
  }

  EXPECT_EQ(rs_->LoaderDir, "C:\\VIEW\\");
  EXPECT_TRUE(rs_->LoaderDirKnown);
  EXPECT_FALSE(rs_->LzhToolSet);
  EXPECT_FALSE(rs_->ZipToolSet);

  for (int g = 1; g <= 4; ++g) EXPECT_TRUE(rs_->GroupNames[g].Empty()) << g;
  EXPECT_EQ(rs_->GroupNames[5], "TAMA");
  EXPECT_EQ(rs_->GroupNames[6], "NEKO");

  const struct {
    const char* name;
    uint16_t group;
  } aliases[] = {{"", 1},     {"*MAG=MLD.EXE /v", 1},
                 {"", 2},     {"*PI=PIL.EXE", 2},
                 {"", 3},     {"@EXEC=C:\\VIEW\\", 3},
                 {"", 4},     {"", 4},
                 {"TAMA", 5}, {"tama", 5},
                 {"Tama", 5}, {"NEKO", 6},
                 {"neko", 6}};
  ASSERT_EQ(rs_->AliasCount, 13);
  for (int i = 1; i <= 13; ++i) {
    EXPECT_EQ(Alias(i), aliases[i - 1].name) << i;
    EXPECT_EQ(rs_->AliasTable[i].group, aliases[i - 1].group) << i;
  }
}

TEST_F(ReadConfigTest, AFileThatCanBeReadIsReadWhateverItsAttributes) {
  const struct {
    const char* what;
    uint16_t attr;
  } cases[] = {{"plain", kAttrArchive},
               {"read-only", kAttrArchive | kAttrReadOnly},
               {"archive bit cleared", 0},
               {"hidden", kAttrArchive | kAttrHidden}};
  for (const auto& c : cases) {
    MemoryDos dos;
    auto rs = std::make_unique<RunState>(&dos);
    rs->ProgramDir = "C:\\PIXO\\";
    dos.AddFile(kDefPath, "*MAG=MLD.EXE /v\r\n", c.attr);
    EXPECT_EQ(RunToExit(*rs, ReadConfig), -1) << c.what;
    EXPECT_EQ(rs->LoaderCount, 1) << c.what;
  }
}

// No usable pixo.def: the system's message on standard output, why in
// words on standard error, status 78.
TEST_F(ReadConfigTest, AFileThatIsNotThereOrCannotBeReadEndsWith78) {
  const struct {
    const char* what;
    std::function<void(MemoryDos&)> setup;
    std::string out;
    std::string said;
  } cases[] = {
      {"absent", [](MemoryDos&) {}, kMissing, "C:\\PIXO\\pixo.def is not there"},
      {"a directory", [](MemoryDos& d) { d.AddDir(kDefPath); }, kMissing,
       "C:\\PIXO\\pixo.def is no file"},
      {"a read fault",
       [](MemoryDos& d) {
         d.AddFile(kDefPath, "*MAG=MLD.EXE /v\r\n");
         d.FailReadAfter(kDefPath, 0, kDosReadFault);
       },
       "Runtime error 30 at ReadConfig/read\n", "C:\\PIXO\\pixo.def cannot be read ("},
  };
  for (const auto& c : cases) {
    MemoryDos dos;
    dos.AddDir("C:\\PIXO");
    auto rs = std::make_unique<RunState>(&dos);
    rs->ProgramDir = "C:\\PIXO\\";
    c.setup(dos);
    EXPECT_EQ(RunToExit(*rs, ReadConfig), kExitConfig) << c.what;
    EXPECT_EQ(dos.StdOut(), c.out) << c.what;
    EXPECT_EQ(dos.StdErr().rfind("pixo: " + c.said, 0), 0u) << c.what << ": " << dos.StdErr();
    EXPECT_NE(dos.StdErr().find("(status 78)\n"), std::string::npos) << dos.StdErr();
  }
}

// Batch mode never runs a viewer: a pixo.def of groups alone serves it.
// The filer and archive mode need viewer lines: an archive pattern, among
// the arguments anywhere, or a directory argument that holds archives.
TEST_F(ReadConfigTest, OnlyTheFilerAndArchiveModeNeedViewerLines) {
  const struct {
    const char* what;
    bool filer;
    std::vector<std::string> arguments;
    int status;
  } cases[] = {
      {"batch", false, {"A:\\NEW\\*.MAG"}, -1},
      {"filer", true, {"A:\\NEW\\*.MAG"}, kExitConfig},
      {"archives", false, {"A:\\NEW\\*.LZH"}, kExitConfig},
      {"archives after images", false, {"A:\\NEW\\*.MAG", "A:\\NEW\\*.ZIP"}, kExitConfig},
      {"a directory of images", false, {"A:\\NEW"}, -1},
      {"a directory holding an archive", false, {"A:\\NEW", "A:\\ARC\\"}, kExitConfig},
      {"a file", false, {"A:\\NEW\\A.MAG"}, -1},
  };
  for (const auto& c : cases) {
    for (const char* def : {"", "; only groups\r\n@EXEC=C:\\VIEW\\\r\nTAMA,tama\r\n"}) {
      MemoryDos dos;
      dos.AddDir("C:\\PIXO");
      dos.AddDrive('A');
      dos.AddFile("A:\\NEW\\A.MAG", "image");
      dos.AddFile("A:\\ARC\\X.ZIP", "archive");
      auto rs = std::make_unique<RunState>(&dos);
      rs->ProgramDir = "C:\\PIXO\\";
      SetOptions(*rs, [&](RunOptions& o) {
        o.filer_mode = c.filer;
        o.file_arguments.assign(c.arguments.begin(), c.arguments.end());
      });
      rs->CurrentPath = c.arguments.front();
      dos.AddFile(kDefPath, def);
      EXPECT_EQ(RunToExit(*rs, ReadConfig), c.status) << c.what << def;
      EXPECT_EQ(dos.StdOut(), c.status == -1 ? "" : kNoLoader) << c.what;
      EXPECT_EQ(dos.StdErr().find("defines no viewer line") != std::string::npos, c.status != -1);
      EXPECT_EQ(rs->LoaderCount, 0);
    }
  }
}

TEST_F(ReadConfigTest, AnEmptyFileIsOneEmptyGroup) {
  EXPECT_EQ(ReadDef(""), -1);
  // The one empty line read is a group with two empty aliases.
  EXPECT_EQ(rs_->AliasCount, 2);
  EXPECT_EQ(rs_->AliasTable[2].group, 1);
}

TEST_F(ReadConfigTest, AFileWithoutViewerLinesKeepsItsSettings) {
  EXPECT_EQ(ReadDef("; only groups\r\n@EXEC=C:\\VIEW\\\r\nTAMA,tama\r\n"), -1);
  EXPECT_EQ(rs_->AliasCount, 4);
  EXPECT_TRUE(rs_->LoaderDirKnown);
}

TEST_F(ReadConfigTest, ACommentAsTheLastLineAddsOneEmptyGroup) {
  EXPECT_EQ(ReadDef("*MAG=MLD.EXE /v\r\nTAMA,tama\r\n; end\r\n; really\r\n"), -1);
  EXPECT_EQ(rs_->AliasCount, 6);
  EXPECT_TRUE(rs_->GroupNames[3].Empty());
  EXPECT_EQ(Alias(5), "");
  EXPECT_EQ(Alias(6), "");
  EXPECT_EQ(rs_->AliasTable[6].group, 3);
}

TEST_F(ReadConfigTest, ALongLineIsCutAndTheNextReadNormally) {
  std::string long_line = "LONG," + std::string(295, 'x');
  EXPECT_EQ(ReadDef("*MAG=MLD.EXE /v\r\n" + long_line + "\r\nNEKO,neko\r\n"), -1);
  EXPECT_EQ(rs_->GroupNames[2], "LONG");
  EXPECT_EQ(Alias(4), std::string(16, 'x'));
  EXPECT_EQ(rs_->GroupNames[3], "NEKO");
  EXPECT_EQ(Alias(6), "neko");
  EXPECT_EQ(rs_->AliasCount, 6);
}

TEST_F(ReadConfigTest, LineEndsAndTheEndOfTextByte) {
  // CR alone, CR LF, and 0x1A, behind which nothing counts.
  EXPECT_EQ(ReadDef("*MAG=MLD.EXE /v\rTAMA,tama\r\nNEKO,neko\x1A\r\n*PI=PIL.EXE\r\n"), -1);
  EXPECT_EQ(rs_->LoaderCount, 1);
  EXPECT_EQ(rs_->AliasCount, 6);
  EXPECT_EQ(rs_->GroupNames[3], "NEKO");
  EXPECT_EQ(Alias(6), "neko");
}

TEST_F(ReadConfigTest, KeyLinesAndTheirLookAlikes) {
  EXPECT_EQ(ReadDef("*MAG=MLD.EXE /v\r\n@LZH=\r\n@ZIP=PKUNZIP.EXE\r\n@exec=C:\\VIEW\\\r\n"
                    "@EXEC=C:\\ONE\\\r\n@EXEC=C:\\TWO\\\r\n"),
            -1);
  EXPECT_TRUE(rs_->LzhToolSet);
  EXPECT_TRUE(rs_->LzhTool.Empty());
  EXPECT_TRUE(rs_->ZipToolSet);
  EXPECT_EQ(rs_->ZipTool, "PKUNZIP.EXE");
  EXPECT_EQ(rs_->LoaderDir, "C:\\TWO\\");
  EXPECT_EQ(Alias(8), "@exec=C:\\VIEW\\");
}

TEST_F(ReadConfigTest, MoreThan99ViewerLinesKeepTheFirst99) {
  std::string def;
  for (int i = 1; i <= 120; ++i)
    def += "*V" + std::to_string(i) + "=VIEW.EXE /" + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadDef(def), -1);
  EXPECT_EQ(rs_->LoaderCount, kLoaderCapacity);
  EXPECT_EQ(rs_->LoaderTable[99].ext, "V99");
  EXPECT_EQ(rs_->LoaderTable[99].args, "/99");
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr(),
            "pixo: C:\\PIXO\\pixo.def has more than 99 viewer lines; only the first 99 are used\n");
  // Every line is still a group line.
  EXPECT_EQ(rs_->AliasCount, 240);
}

TEST_F(ReadConfigTest, MoreAliasesThanTheTableHoldsKeepTheFirst) {
  // 128 aliases per line; 300 lines would need 38400 entries.
  std::string line = "G";
  for (int i = 0; i < 127; ++i) line += ",a";
  std::string def = "*MAG=MLD.EXE /v\r\n";
  for (int i = 0; i < 300; ++i) def += line + "\r\n";
  EXPECT_EQ(ReadDef(def), -1);
  EXPECT_EQ(rs_->AliasCount, kAliasCapacity);
  EXPECT_EQ(rs_->LoaderCount, 1);
  EXPECT_EQ(dos_.StdOut(), "");
  EXPECT_EQ(dos_.StdErr(),
            "pixo: C:\\PIXO\\pixo.def has more author groups or aliases than fit (32767 each); "
            "the rest are ignored\n");
}

// The same settings as a Linux editor saves them: LF line ends, UTF-8
// text with a byte-order mark; and Shift-JIS with CR LF as before.
TEST_F(ReadConfigTest, FilesOfEveryEditorReadAlike) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"Shift-JIS, CR LF",
       "*MAG=MLD.EXE /v\r\n\x82\xcd\x82\xc8\x82\xb1\x91\x67,\x82\xcd\x82\xc8\x82\xb1\r\n"},
      {"Shift-JIS, LF",
       "*MAG=MLD.EXE /v\n\x82\xcd\x82\xc8\x82\xb1\x91\x67,\x82\xcd\x82\xc8\x82\xb1\n"},
      {"UTF-8, LF",
       "*MAG=MLD.EXE /v\n\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\xe7\xb5\x84,"
       "\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\n"},
      {"UTF-8 with BOM, CR LF",
       "\xef\xbb\xbf*MAG=MLD.EXE /v\r\n\xe3\x81\xaf\xe3\x81\xaa\xe3"
       "\x81\x93\xe7\xb5\x84,\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\r\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    rs_ = std::make_unique<RunState>(&dos_);
    rs_->ProgramDir = "C:\\PIXO\\";
    EXPECT_EQ(ReadDef(c.bytes), -1) << c.what;
    EXPECT_EQ(rs_->LoaderCount, 1) << c.what;
    EXPECT_EQ(rs_->LoaderTable[1].ext, "MAG") << c.what;
    // はなこ組: eight bytes, the whole group name.
    EXPECT_EQ(rs_->GroupNames[2], "\x82\xcd\x82\xc8\x82\xb1\x91\x67") << c.what;
    EXPECT_EQ(Alias(4), "\x82\xcd\x82\xc8\x82\xb1") << c.what;
    EXPECT_EQ(dos_.StdErr(), "") << c.what;
  }
}

TEST_F(ReadConfigTest, AUtf8LineWithoutAShiftJisFormIsNamedAndIgnored) {
  // The snowman has no Shift-JIS form.
  EXPECT_EQ(ReadDef("*MAG=MLD.EXE /v\n\xe2\x98\x83,x\nTAMA,\xe3\x81\x9f\xe3\x81\xbe\n"), -1);
  EXPECT_EQ(dos_.StdErr(),
            "pixo: C:\\PIXO\\pixo.def line 2 holds a character with no Shift-JIS form; the line is "
            "ignored\n");
  EXPECT_EQ(rs_->GroupNames[2], "TAMA");
  EXPECT_EQ(Alias(4), "\x82\xbd\x82\xdc");
}

// The encoding is decided by the whole file: a stray byte does not turn a
// UTF-8 file into Shift-JIS, nor a UTF-8 line a Shift-JIS file into UTF-8;
// a file with lines of both kinds is named with the odd lines.
TEST_F(ReadConfigTest, TheWholeFileDecidesItsEncoding) {
  // はなこ組,はなこ in UTF-8 and in Shift-JIS.
  const std::string utf8_group =
      "\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\xe7\xb5\x84,\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93\n";
  const std::string sjis_group = "\x82\xcd\x82\xc8\x82\xb1\x91\x67,\x82\xcd\x82\xc8\x82\xb1\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::string says;
  };
  // はなこ組 is group 3 in each.
  const Case cases[] = {
      {"UTF-8 with a Latin-1 byte in a comment",
       "*MAG=MLD.EXE /v\n; caf\xe9\n" + utf8_group + utf8_group,
       "pixo: C:\\PIXO\\pixo.def mixes encodings: it is read as UTF-8, as most of it is "
       "written; line 2 is no UTF-8\n"},
      {"Shift-JIS with one UTF-8 line", "*MAG=MLD.EXE /v\n\xc3\xa9\n" + sjis_group + sjis_group,
       "pixo: C:\\PIXO\\pixo.def mixes encodings: it is read as Shift-JIS, as most of it is "
       "written; line 2 is UTF-8 and read as Shift-JIS\n"},
      {"UTF-8 throughout",
       "*MAG=MLD.EXE /v\n; \xe3\x81\xad\xe3\x81\x93\n" + utf8_group + utf8_group, ""},
      {"Shift-JIS throughout", "*MAG=MLD.EXE /v\n; \x94\x4c\n" + sjis_group + sjis_group, ""},
  };
  for (const Case& c : cases) {
    SetUp();
    rs_ = std::make_unique<RunState>(&dos_);
    rs_->ProgramDir = "C:\\PIXO\\";
    const size_t earlier = dos_.StdErr().size();
    EXPECT_EQ(ReadDef(c.bytes), -1) << c.what;
    EXPECT_EQ(rs_->GroupNames[3], "\x82\xcd\x82\xc8\x82\xb1\x91\x67") << c.what;
    std::string err = dos_.StdErr().substr(earlier);
    if (c.says.empty()) {
      EXPECT_EQ(err, "") << c.what;
    } else {
      EXPECT_EQ(err.substr(0, c.says.size()), c.says) << c.what << ": " << err;
    }
  }
}

TEST(Utf8CheckTest, TellsUtf8FromShiftJis) {
  struct Case {
    std::string bytes;
    bool complete;
    bool multi_byte;
  };
  const Case cases[] = {
      {"plain ASCII", true, false},        {"\xe3\x81\xaf", true, true},  // は
      {"\x82\xcd\x82\xc8", false, true},                                  // はな in Shift-JIS
      {"\xe3\x81", false, true},                                          // cut short
      {"\xc0\xaf", false, true},                                          // overlong
      {"\xed\xa0\x80", false, true},                                      // a surrogate
      {"\xf4\x90\x80\x80", false, true},                                  // past U+10FFFF
      {"\xf0\x9f\x98\x80 ok", true, true},                                // four bytes
  };
  for (const Case& c : cases) {
    Utf8Check check;
    for (char b : c.bytes) check.Add(static_cast<unsigned char>(b));
    EXPECT_EQ(check.Complete(), c.complete) << c.bytes;
    EXPECT_EQ(check.SawMultiByte(), c.multi_byte) << c.bytes;
  }
}

}  // namespace
}  // namespace pixo
