#include "startup/collection.h"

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
using test_support::PiWithAuthor;

using Names = std::vector<std::string>;

// A collection in A:\NEW, filed into D:\PICS; archivers in C:\BIN that
// unpack nothing, so that each archive shows as a run of its archiver.
class CollectionTest : public LogicTest {
 protected:
  void SetUp() override {
    NewBatchMachine();
    dos_->AddProgram("C:\\BIN\\LHA.EXE");
    dos_->AddProgram("C:\\BIN\\PKUNZIP.EXE");
    dos_->SetEnv("PATH", "C:\\BIN;");
    rs_->LoaderTable[1].ext = "MAG";
    rs_->LoaderTable[1].name = "VIEW.EXE";
    rs_->LoaderCount = 1;
  }

  void Image(const std::string& path) {
    const bool pi = path.size() > 3 && path.substr(path.size() - 3) == ".PI";
    dos_->AddFile(path, pi ? PiWithAuthor("Tama") : MagWithAuthor("Tama"));
  }

  // Sweeps the arguments as one run; its exit status.
  int Sweep(const Names& arguments, bool recursive = false) {
    SetOptions(*rs_, [&](RunOptions& o) {
      o.file_arguments.assign(arguments.begin(), arguments.end());
      o.recursive = recursive;
    });
    return Run([](RunState& r) {
      SweepCollection(r);
      FinishRun(r);
    });
  }

  // What the run handled, in its order: the source of each line of
  // standard output, and the archive each archiver run was given.
  Names Handled() {
    Names handled;
    const std::string& out = dos_->StdOut();
    for (size_t at = 0; at < out.size();) {
      size_t end = out.find('\n', at);
      handled.push_back(out.substr(at, out.find(' ', at) - at));
      at = end + 1;
    }
    for (const MemoryDos::ProgramRun& run : dos_->Runs()) {
      for (const char* ext : {".LZH", ".ZIP"}) {
        size_t e = run.tail.find(ext);
        if (e == std::string::npos) continue;
        size_t start = run.tail.rfind(' ', e) + 1;
        handled.push_back(run.tail.substr(start, e + 4 - start));
      }
    }
    return handled;
  }
};

TEST_F(CollectionTest, ADirectoryIsItsImagesThenItsArchivesAndNothingElse) {
  for (const char* f : {"A:\\NEW\\B.MAG", "A:\\NEW\\A.PI", "A:\\NEW\\C.FAR", "A:\\NEW\\A.MAG",
                        "A:\\NEW\\SUB\\S.MAG"})
    Image(f);
  dos_->AddFile("A:\\NEW\\D.LZH", "lzh");
  dos_->AddFile("A:\\NEW\\E.ZIP", "zip");
  dos_->AddFile("A:\\NEW\\README.TXT", "text");
  // The archivers unpack nothing: two archives without an image, status 1.
  EXPECT_EQ(Sweep({"A:\\NEW"}), 1);
  EXPECT_EQ(Handled(), (Names{"A:\\NEW\\A.MAG", "A:\\NEW\\B.MAG", "A:\\NEW\\A.PI", "A:\\NEW\\C.FAR",
                              "A:\\NEW\\D.LZH", "A:\\NEW\\E.ZIP"}));
  EXPECT_TRUE(dos_->Exists("A:\\NEW\\README.TXT"));
  EXPECT_FALSE(dos_->Exists("D:\\PICS\\etc\\README.TXT"));
  // One summary for the whole collection, and no line for the patterns
  // that list nothing here.
  const std::string& err = dos_->StdErr();
  EXPECT_EQ(err.find("summary:"), err.rfind("summary:")) << err;
  EXPECT_NE(err.find("summary: 4 copied"), std::string::npos) << err;
  EXPECT_EQ(err.find("no file matches"), std::string::npos) << err;
}

// -c picks the first file of the first pattern that lists any; the
// patterns after it are swept whole.
TEST_F(CollectionTest, TheStartNumberCountsInTheFirstPatternOnly) {
  for (const char* f :
       {"A:\\NEW\\A.MAG", "A:\\NEW\\B.MAG", "A:\\NEW\\C.MAG", "A:\\OLD\\D.MAG", "A:\\OLD\\E.MAG"})
    Image(f);
  SetOptions(*rs_, [](RunOptions& o) { o.start_number = 2; });
  EXPECT_EQ(Sweep({"A:\\NEW\\*.PI", "A:\\NEW\\*.MAG", "A:\\OLD\\*.MAG"}), 0);
  EXPECT_EQ(Handled(),
            (Names{"A:\\NEW\\B.MAG", "A:\\NEW\\C.MAG", "A:\\OLD\\D.MAG", "A:\\OLD\\E.MAG"}));
}

TEST_F(CollectionTest, TheTreeInNameOrderDepthFirstPastLinksAndTheDestination) {
  for (const char* f :
       {"A:\\NEW\\TOP.MAG", "A:\\NEW\\B\\B1.MAG", "A:\\NEW\\A\\A1.PI", "A:\\NEW\\A\\A1.MAG",
        "A:\\NEW\\A\\DEEP\\D1.MAG", "A:\\OTHER\\O1.MAG", "A:\\NEW\\PICS\\TAMA\\OLD.MAG"})
    Image(f);
  dos_->AddLink("A:\\NEW\\LINK", "A:\\OTHER");  // a link to a directory
  SetOptions(*rs_, [&](RunOptions& o) {
    o.destination = "A:\\NEW\\PICS";
  });  // the destination inside the tree
  EXPECT_EQ(Sweep({"A:\\NEW"}, true), 0);
  EXPECT_EQ(Handled(), (Names{"A:\\NEW\\TOP.MAG", "A:\\NEW\\A\\A1.MAG", "A:\\NEW\\A\\A1.PI",
                              "A:\\NEW\\A\\DEEP\\D1.MAG", "A:\\NEW\\B\\B1.MAG"}));
  EXPECT_EQ(dos_->ListDir("A:\\NEW\\PICS\\TAMA"),
            (Names{"A1.MAG", "A1.PI", "B1.MAG", "D1.MAG", "OLD.MAG", "TOP.MAG"}));
  EXPECT_NE(dos_->StdErr().find("A:\\NEW\\LINK is a link to a directory; it is not followed"),
            std::string::npos)
      << dos_->StdErr();
}

TEST_F(CollectionTest, AnAuthorDirectoryMadeInTheTreeIsNotEnteredOnTheFirstRunNorTheNext) {
  Image("A:\\NEW\\TOP.MAG");
  Image("A:\\NEW\\SUB\\S.MAG");
  SetOptions(*rs_, [&](RunOptions& o) {
    o.destination = "A:\\NEW";
  });  // the tree is the destination itself
  EXPECT_EQ(Sweep({"A:\\NEW"}, true), 0);
  EXPECT_EQ(Handled(), (Names{"A:\\NEW\\TOP.MAG"}));
  EXPECT_NE(dos_->StdErr().find("is the destination or the temporary directory itself"),
            std::string::npos);
  EXPECT_EQ(dos_->ListDir("A:\\NEW\\TAMA"), (Names{"TOP.MAG"}));
}

TEST_F(CollectionTest, SeveralArgumentsAndAPatternWithTheTree) {
  Image("A:\\NEW\\A.MAG");
  Image("A:\\NEW\\P.PI");
  Image("A:\\NEW\\SUB\\Q.PI");
  Image("A:\\NEW\\SUB\\B.MAG");
  Image("A:\\ELSE\\E.MAG");
  // A pattern with -r: its name in every directory of the tree.
  EXPECT_EQ(Sweep({"A:\\NEW\\*.PI", "A:\\ELSE\\E.MAG", "A:\\NEW\\A.MAG"}, true), 0);
  EXPECT_EQ(Handled(),
            (Names{"A:\\NEW\\P.PI", "A:\\NEW\\SUB\\Q.PI", "A:\\ELSE\\E.MAG", "A:\\NEW\\A.MAG"}));
  EXPECT_NE(dos_->StdErr().find("summary: 4 copied"), std::string::npos) << dos_->StdErr();
}

TEST_F(CollectionTest, ADirectoryTooDeepForADosPathIsLeftOutAndTheRestGoesOn) {
  std::string deep = "A:\\NEW";
  while (deep.size() < 67) deep += "\\DDDDDDDD";  // 69 bytes: no room for a `\`
  Image(deep + "\\X.MAG");
  Image("A:\\NEW\\Z\\Z.MAG");
  EXPECT_EQ(Sweep({"A:\\NEW"}, true), 0);
  EXPECT_EQ(Handled(), (Names{"A:\\NEW\\Z\\Z.MAG"}));
  EXPECT_NE(dos_->StdErr().find("bytes deep, more than the 67"), std::string::npos)
      << dos_->StdErr();
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// An archive's image is filed under the archive's path; an image of a
// later pattern is filed as itself.
TEST_F(CollectionTest, AnImageAfterAnArchiveIsFiledAsItself) {
  dos_->AddProgram("C:\\BIN\\LHA.EXE", [](MemoryDos& dos, std::string_view tail) {
    dos.AddFile(std::string(tail.substr(tail.rfind(' ') + 1)) + "IN.MAG", MagWithAuthor("Kuro"));
  });
  dos_->AddFile("A:\\NEW\\PACK.LZH", "lzh");
  Image("A:\\ELSE\\LATER.MAG");
  EXPECT_EQ(Sweep({"A:\\NEW", "A:\\ELSE"}), 0);
  EXPECT_EQ(dos_->ListDir("D:\\PICS\\KURO"), (Names{"PACK.LZH"}));
  EXPECT_EQ(dos_->ListDir("D:\\PICS\\TAMA"), (Names{"LATER.MAG"}));
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

// The filer walks each pattern's list in turn; q ends the whole run, not
// only the list it was pressed in.
TEST_F(CollectionTest, TheFilerGoesOnToTheNextPatternAndQEndsTheRun) {
  dos_->AddProgram("C:\\BIN\\VIEW.EXE");
  SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
  rs_->PromptState = kPromptAnswered;
  Image("A:\\NEW\\A.MAG");
  Image("A:\\NEW\\B.MAG");
  Image("A:\\TWO\\C.MAG");
  Image("A:\\THREE\\D.MAG");
  struct Case {
    const char* keys;
    Names shown;
  };
  const Case cases[] = {
      {"nnnn", {"A:\\NEW\\A.MAG", "A:\\NEW\\B.MAG", "A:\\TWO\\C.MAG", "A:\\THREE\\D.MAG"}},
      {"nq", {"A:\\NEW\\A.MAG", "A:\\NEW\\B.MAG"}},
      {"nnq", {"A:\\NEW\\A.MAG", "A:\\NEW\\B.MAG", "A:\\TWO\\C.MAG"}},
  };
  for (const Case& c : cases) {
    rs_->RunEnded = false;
    const size_t runs_before = dos_->Runs().size();
    dos_->QueueKeys(c.keys);
    EXPECT_EQ(Sweep({"A:\\NEW", "A:\\TWO\\*.MAG", "A:\\THREE"}), 0) << c.keys;
    Names shown;
    for (size_t i = runs_before; i < dos_->Runs().size(); ++i) {
      const std::string& tail = dos_->Runs()[i].tail;
      shown.push_back(tail.substr(tail.rfind(' ') + 1));
    }
    EXPECT_EQ(shown, c.shown) << c.keys;
  }
}

}  // namespace
}  // namespace pixo
