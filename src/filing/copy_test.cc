#include "filing/copy.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "state/fixed_lines.h"
#include "testing/filing_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

const std::string kNotCopied(lines::kNotCopied);
const std::string kArrow(lines::kArrow);
const std::string kNotCopiedLine = kNotCopied + "\n";

std::string Pattern(size_t size) {
  std::string bytes(size, '\0');
  for (size_t k = 0; k < size; ++k) bytes[k] = static_cast<char>((k * 7 + k / 251) & 0xFF);
  return bytes;
}

class CopyOneFileTest : public FilingTest {
 protected:
  // Copies CurrentPath; what came of it. Only the free-space guard may end
  // the run, and then the outcome is a failure with its status.
  FileOutcome Copy() {
    FileOutcome outcome;
    const int exit =
        Run([&outcome](RunState& r) { outcome = CopyOneFile(r, SourceFate::kByOptions); });
    if (exit != -1) return Failed(exit);
    return outcome;
  }
};

TEST(DestSeparatorTest, JoinsEveryFormOfTheDestination) {
  struct Case {
    const char* dest;
    const char* separator;
  };
  const Case cases[] = {
      {"", ""},
      {"D:", ""},
      {"D:\\", ""},
      {"D:\\PICS\\", ""},
      {"D:\\PICS", "\\"},
      {"D:PICS", "\\"},
      {"D:\\\x95\x5c", "\\"},  // D:\表: its last byte is half of the character
      {"D:\\\x95\x5c\\", ""},
  };
  for (const Case& c : cases) {
    auto rs = std::make_unique<RunState>(nullptr);
    SetOptions(*rs, [&](RunOptions& o) { o.destination = c.dest; });
    EXPECT_EQ(DestSeparator(*rs).View(), c.separator) << c.dest;
  }
}

TEST_F(CopyOneFileTest, TargetPathFollowsEveryFormOfTheDestination) {
  struct Case {
    const char* dest;
    const char* user;
    const char* target;
  };
  const Case cases[] = {
      {"D:\\PICS", "Tama", "D:\\PICS\\Tama\\CAT.MAG"},
      {"D:\\PICS\\", "Tama", "D:\\PICS\\Tama\\CAT.MAG"},
      {"D:\\", "Tama", "D:\\Tama\\CAT.MAG"},
      {"D:", "Tama", "D:Tama\\CAT.MAG"},  // the current directory of D:, its root here
      {"D:\\PICS", "", "D:\\PICS\\CAT.MAG"},
      {"D:\\\x95\x5c", "Tama", "D:\\\x95\x5c\\Tama\\CAT.MAG"},
  };
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  dos_->AddDir("D:\\Tama");
  dos_->AddDir("D:\\\x95\x5c\\Tama");
  for (const Case& c : cases) {
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = c.dest; });
    rs_->UserName = c.user;
    EXPECT_EQ(Copy().result, FileResult::kCopied) << c.dest;
    EXPECT_EQ(rs_->TargetPath.View(), c.target);
    EXPECT_EQ(dos_->Contents(c.target), "meow") << c.target;
    dos_->DeleteFile(c.target);
  }
}

TEST_F(CopyOneFileTest, CopiesBytesDateTimeAndAttributeWithProgressLine) {
  const uint32_t kTime = (40u << 25) | (3u << 21) | (9u << 16) | (8u << 11) | (30u << 5);
  std::string bytes = Pattern(40000);
  dos_->AddFile("A:\\NEW\\CAT.MAG", bytes, 0x21, kTime);
  // A relative path is shown in its full form.
  dos_->SetCurrentDir("A:\\");
  rs_->CurrentPath = "new\\cat.mag";

  const FileOutcome outcome = Copy();

  EXPECT_EQ(outcome.result, FileResult::kCopied);
  EXPECT_EQ(outcome.status, 0);
  const std::string progress =
      "A:\\NEW\\CAT.MAG" + kArrow + "D:\\PICS\\Tama\\cat.mag  40000 bytes copying! ";
  EXPECT_EQ(dos_->StdOut(), progress + "\n");
  EXPECT_EQ(dos_->FlushedUpTo(), progress.size());  // shown before the copy ran
  EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), bytes);
  EXPECT_EQ(dos_->DateTimeOf("D:\\PICS\\Tama\\CAT.MAG"), kTime);
  EXPECT_EQ(dos_->AttrOf("D:\\PICS\\Tama\\CAT.MAG"), 0x21);
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
  EXPECT_EQ(dos_->OpenHandleCount(), 0);
}

// Counts the reads of the block loop and what each one delivered.
class CountingDos : public MemoryDos {
 public:
  int Read(DosHandle handle, void* buffer, uint16_t count, uint16_t* done) override {
    int code = MemoryDos::Read(handle, buffer, count, done);
    reads.push_back(*done);
    return code;
  }
  std::vector<uint16_t> reads;
};

TEST(CopyBlockLoopTest, ReadsBlocksOfTheOneBufferUntilAnEmptyRead) {
  struct Case {
    size_t size;
    std::vector<uint16_t> reads;
  };
  const Case cases[] = {
      {0, {0}},
      {16384, {16384, 0}},
      {16385, {16384, 1, 0}},
  };
  for (const Case& c : cases) {
    CountingDos dos;
    dos.AddDrive('A');
    dos.AddDrive('D');
    dos.AddFile("A:\\CAT.MAG", Pattern(c.size));
    auto rs = std::make_unique<RunState>(&dos);
    rs->CurrentPath = "A:\\CAT.MAG";
    SetOptions(*rs, [&](RunOptions& o) { o.destination = "D:\\"; });
    SetOptions(*rs, [&](RunOptions& o) { o.dest_drive = 4; });
    EXPECT_EQ(CopyOneFile(*rs, SourceFate::kByOptions).result, FileResult::kCopied) << c.size;
    EXPECT_EQ(dos.reads, c.reads) << c.size;
    EXPECT_EQ(dos.Contents("D:\\CAT.MAG"), Pattern(c.size)) << c.size;
    EXPECT_NE(dos.StdOut().find("  " + std::to_string(c.size) + " bytes copying! \n"),
              std::string::npos)
        << dos.StdOut();
  }
}

TEST_F(CopyOneFileTest, IdenticalTargetStaysEvenInMoveMode) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  dos_->AddFile("D:\\PICS\\Tama\\CAT.MAG", "purr");  // same size and date-time
  SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });

  EXPECT_EQ(Copy().result, FileResult::kStayed);

  EXPECT_EQ(dos_->StdOut(), "A:\\NEW\\CAT.MAG stay at directory!\n");
  EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), "purr");
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
  EXPECT_EQ(dos_->ListDir("D:\\PICS\\Tama").size(), 1u);
  EXPECT_EQ(dos_->OpenHandleCount(), 0);
}

// What lies in D:\PICS\Tama before the copy, and where the copy goes.
struct CollisionCase {
  const char* what;
  std::vector<std::string> differing;  // names holding other bytes
  std::vector<std::string> identical;  // names equal to the source
  uint16_t attr;                       // attribute word of the present entries
  const char* source;
  const char* target;  // empty: nothing is copied
  const char* ext_after;
  const char* line;  // what follows the source path when nothing is copied
};

class CollisionTest : public FilingTest, public ::testing::WithParamInterface<CollisionCase> {};

TEST_P(CollisionTest, TakesTheNextFreeExtension) {
  const CollisionCase& c = GetParam();
  std::string source_path = std::string("A:\\NEW\\") + c.source;
  dos_->AddFile(source_path, "meow");
  for (const std::string& name : c.differing) {
    if (c.attr == kAttrDirectory) {
      dos_->AddDir("D:\\PICS\\Tama\\" + name);
    } else {
      dos_->AddFile("D:\\PICS\\Tama\\" + name, "a longer other file", c.attr);
    }
  }
  for (const std::string& name : c.identical)
    dos_->AddFile("D:\\PICS\\Tama\\" + name, "meow", c.attr);
  size_t present = dos_->ListDir("D:\\PICS\\Tama").size();
  rs_->CurrentPath = source_path;

  EXPECT_EQ(Run([](RunState& r) { (void)CopyOneFile(r, SourceFate::kByOptions); }), -1);

  // The last name tried.
  EXPECT_TRUE(rs_->TargetPath.View().ends_with(c.ext_after)) << rs_->TargetPath.View();
  std::string expected = source_path + c.line;
  if (*c.target) {
    expected = source_path + kArrow + "D:\\PICS\\Tama\\" + c.target + "  4 bytes copying! \n";
  }
  EXPECT_EQ(dos_->StdOut(), expected);
  if (*c.target) {
    EXPECT_EQ(dos_->Contents(std::string("D:\\PICS\\Tama\\") + c.target), "meow");
    EXPECT_EQ(dos_->ListDir("D:\\PICS\\Tama").size(), present + 1);
    EXPECT_EQ(rs_->TargetPath.View(), std::string("D:\\PICS\\Tama\\") + c.target);
  } else {
    EXPECT_EQ(dos_->ListDir("D:\\PICS\\Tama").size(), present);
  }
  for (const std::string& name : c.differing) {
    if (c.attr != kAttrDirectory) {
      EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\" + name), "a longer other file") << name;
    }
  }
  EXPECT_EQ(dos_->OpenHandleCount(), 0);
}

const char kCopied[] = "";  // the progress line is the whole output
std::vector<std::string> Taken(int through) {
  std::vector<std::string> names = {"CAT.MAG"};
  for (int k = 0; k <= through; ++k) names.push_back("CAT.00" + std::to_string(k));
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CollisionTest,
    ::testing::Values(
        CollisionCase{"free", {}, {}, 0x20, "CAT.MAG", "CAT.MAG", ".MAG", kCopied},
        CollisionCase{"different", {"CAT.MAG"}, {}, 0x20, "CAT.MAG", "CAT.000", ".000", kCopied},
        CollisionCase{"two different", Taken(0), {}, 0x20, "CAT.MAG", "CAT.001", ".001", kCopied},
        CollisionCase{"equal .000",
                      {"CAT.MAG"},
                      {"CAT.000"},
                      0x20,
                      "CAT.MAG",
                      "",
                      ".000",
                      " stay at directory!\n"},
        CollisionCase{"up to .008", Taken(8), {}, 0x20, "CAT.MAG", "CAT.009", ".009", kCopied},
        CollisionCase{
            "all eleven", Taken(9), {}, 0x20, "CAT.MAG", "", ".009", kNotCopiedLine.c_str()},
        CollisionCase{"no extension", {"CAT"}, {}, 0x20, "CAT", "CAT.000", ".000", kCopied},
        CollisionCase{"read-only equal",
                      {},
                      {"CAT.MAG"},
                      0x21,
                      "CAT.MAG",
                      "",
                      ".MAG",
                      " stay at directory!\n"},
        CollisionCase{"no archive bit equal",
                      {},
                      {"CAT.MAG"},
                      0x00,
                      "CAT.MAG",
                      "",
                      ".MAG",
                      " stay at directory!\n"},
        CollisionCase{
            "hidden different", {"CAT.MAG"}, {}, 0x02, "CAT.MAG", "CAT.000", ".000", kCopied},
        CollisionCase{
            "read-only different", {"CAT.MAG"}, {}, 0x21, "CAT.MAG", "CAT.000", ".000", kCopied},
        CollisionCase{
            "directory", {"CAT.MAG"}, {}, kAttrDirectory, "CAT.MAG", "CAT.000", ".000", kCopied}),
    [](const ::testing::TestParamInfo<CollisionCase>& info) {
      std::string name;
      for (const char* p = info.param.what; *p; ++p) name += std::isalnum(*p) ? *p : '_';
      return name;
    });

TEST_F(CopyOneFileTest, PresentFileWithOtherDateTimeOrSizeIsDifferent) {
  struct Case {
    const char* present;
    uint32_t time;
  };
  const Case cases[] = {{"meow", kOtherTime}, {"meow!", kMemoryDosDefaultTime}};
  for (const Case& c : cases) {
    SetUp();
    dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
    dos_->AddFile("D:\\PICS\\Tama\\CAT.MAG", c.present, 0x20, c.time);
    EXPECT_EQ(Run([](RunState& r) { (void)CopyOneFile(r, SourceFate::kByOptions); }), -1);
    EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.000"), "meow") << c.present;
    EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), c.present);
  }
}

TEST_F(CopyOneFileTest, SourceNamedAsItsOwnTargetStays) {
  for (uint16_t attr : {uint16_t{0x20}, uint16_t{0x21}}) {
    SetUp();
    dos_->AddFile("A:\\NEW\\CAT.MAG", "meow", attr);
    SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = "A:\\NEW"; });
    rs_->UserName = "";
    EXPECT_EQ(Run([](RunState& r) { (void)CopyOneFile(r, SourceFate::kByOptions); }), -1);
    EXPECT_EQ(dos_->StdOut(), "A:\\NEW\\CAT.MAG stay at directory!\n") << attr;
    EXPECT_EQ(dos_->Contents("A:\\NEW\\CAT.MAG"), "meow");
    EXPECT_EQ(dos_->ListDir("A:\\NEW").size(), 1u);
  }
}

TEST_F(CopyOneFileTest, MoveModeErasesOnlySourcesThatMayBeErased) {
  struct Case {
    uint16_t attr;
    bool erased;
    const char* end;
  };
  const Case cases[] = {
      {0x20, true, "Moved done!\n"},
      {0x00, true, "Moved done!\n"},
      {0x21, false, "Not Moved!\n"},
  };
  for (const Case& c : cases) {
    SetUp();
    dos_->AddFile("A:\\NEW\\CAT.MAG", "meow", c.attr);
    SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });
    EXPECT_EQ(Run([](RunState& r) { (void)CopyOneFile(r, SourceFate::kByOptions); }), -1);
    std::string out = dos_->StdOut();
    EXPECT_EQ(out.substr(out.size() - std::string(c.end).size()), c.end) << c.attr;
    EXPECT_EQ(out.find("bytes copying! "), out.size() - std::string(c.end).size() - 15);
    EXPECT_EQ(dos_->Exists("A:\\NEW\\CAT.MAG"), !c.erased) << c.attr;
    EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), "meow");
  }
}

TEST_F(CopyOneFileTest, MoveKeepsASourceWhoseAttributesCannotBeRead) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow", 0x20);
  dos_->FailGetAttr("A:\\NEW\\CAT.MAG", kDosAccessDenied);
  SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });
  EXPECT_EQ(Copy().status, kStatusNotDone);
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
  EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), "meow");
  EXPECT_TRUE(dos_->StdOut().ends_with("Not Moved!\n"));
  EXPECT_NE(dos_->StdErr().find("A:\\NEW\\CAT.MAG"), std::string::npos);
  EXPECT_NE(dos_->StdErr().find("attributes cannot be read"), std::string::npos);
}

TEST_F(CopyOneFileTest, FailedEraseOfReadOnlySourceFailsTheFileButCountsTheCopy) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow", 0x01);
  SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });
  const FileOutcome outcome = Copy();
  EXPECT_EQ(outcome.status, 5);
  EXPECT_EQ(outcome.counts.copied, 1);
  EXPECT_NE(dos_->StdErr().find("A:\\NEW\\CAT.MAG cannot be deleted"), std::string::npos);
  std::string out = dos_->StdOut();
  EXPECT_EQ(out.substr(out.find("copying! ")),
            "copying! Runtime error 5 at CopyOneFile/erase source\n");
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
  EXPECT_TRUE(dos_->Exists("D:\\PICS\\Tama\\CAT.MAG"));
  EXPECT_FALSE(WorkDirCleaned());
}

TEST_F(CopyOneFileTest, FilerModeTextsAndNoMove) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });
  EXPECT_EQ(Run([](RunState& r) { (void)CopyOneFile(r, SourceFate::kByOptions); }), -1);
  EXPECT_EQ(dos_->StdOut(), "file copying now!\n\n");
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\CAT.MAG"));
  EXPECT_EQ(dos_->Contents("D:\\PICS\\Tama\\CAT.MAG"), "meow");
}

TEST_F(CopyOneFileTest, ShortWriteRemovesTargetReportsFileAndGoesOn) {
  struct Case {
    bool move;
    const char* end;
  };
  const Case cases[] = {{false, "\n"}, {true, "Not Moved!\n"}};
  for (const Case& c : cases) {
    SetUp();
    std::string bytes = Pattern(40000);
    dos_->AddFile("A:\\NEW\\CAT.MAG", bytes);
    dos_->FailWriteAfter('D', 20000, 0);
    SetOptions(*rs_, [&](RunOptions& o) { o.move = c.move; });
    EXPECT_EQ(Copy().status, kStatusNotDone);
    EXPECT_EQ(dos_->StdOut(), "A:\\NEW\\CAT.MAG" + kArrow +
                                  "D:\\PICS\\Tama\\CAT.MAG  40000 bytes copying! " + c.end +
                                  "A:\\NEW\\CAT.MAG" + kNotCopied + "\n");
    EXPECT_FALSE(dos_->Exists("D:\\PICS\\Tama\\CAT.MAG"));
    EXPECT_EQ(dos_->Contents("A:\\NEW\\CAT.MAG"), bytes);
    EXPECT_EQ(dos_->OpenHandleCount(), 0);
  }
}

TEST_F(CopyOneFileTest, FailedBlockReadOrWriteRemovesTargetAndFailsWithItsCode) {
  struct Case {
    bool read;
    int code;
  };
  const Case cases[] = {{true, 30}, {false, 29}};
  for (const Case& c : cases) {
    SetUp();
    std::string bytes = Pattern(40000);
    dos_->AddFile("A:\\NEW\\CAT.MAG", bytes);
    if (c.read) {
      dos_->FailReadAfter("A:\\NEW\\CAT.MAG", 16384, c.code);
    } else {
      dos_->FailWriteAfter('D', 16384, c.code);
    }
    EXPECT_EQ(Copy().status, c.code);
    // No message of its own: the progress line is ended, and standard
    // error says which file and why.
    std::string out = dos_->StdOut();
    EXPECT_EQ(out.substr(out.size() - 16), "bytes copying! \n") << out;
    const std::string named = c.read ? "A:\\NEW\\CAT.MAG cannot be read: "
                                     : "D:\\PICS\\Tama\\CAT.MAG cannot be written: ";
    EXPECT_NE(dos_->StdErr().find(named), std::string::npos) << dos_->StdErr();
    EXPECT_NE(dos_->StdErr().find("the run goes on"), std::string::npos);
    EXPECT_FALSE(dos_->Exists("D:\\PICS\\Tama\\CAT.MAG"));
    EXPECT_EQ(dos_->Contents("A:\\NEW\\CAT.MAG"), bytes);
    EXPECT_EQ(dos_->OpenHandleCount(), 0);
  }
}

TEST_F(CopyOneFileTest, FailedOpenOrCreateIsRuntimeError) {
  struct Case {
    bool source_there;
    const char* user;
    const char* line;
    int status;
  };
  const Case cases[] = {
      {false, "Tama", "Runtime error 2 at CopyOneFile/open source\n", 2},
      {true, "Nobody", "Runtime error 3 at CopyOneFile/create target\n", 3},
  };
  for (const Case& c : cases) {
    SetUp();
    if (c.source_there) dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
    rs_->UserName = c.user;
    EXPECT_EQ(Copy().status, c.status);
    EXPECT_EQ(dos_->StdOut(), c.line);
    EXPECT_EQ(dos_->OpenHandleCount(), 0);
  }
}

TEST_F(CopyOneFileTest, TooLittleFreeSpaceStopsBeforeTheTargetIsMade) {
  dos_->AddFile("A:\\NEW\\CAT.MAG", "meow");
  dos_->SetFreeBytes('D', 65536);
  EXPECT_EQ(Copy().status, 101);
  EXPECT_TRUE(dos_->ListDir("D:\\PICS\\Tama").empty());
  EXPECT_TRUE(WorkDirCleaned());
}

}  // namespace
}  // namespace pixo
