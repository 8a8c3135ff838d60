#include "filing/copy_proof.h"

#include <gtest/gtest.h>

#include <string>

#include "filing/destination.h"
#include "startup/file_sweep.h"
#include "startup/finish_run.h"
#include "support/image_files.h"
#include "testing/logic_fixture.h"
#include "testing/set_options.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

// What stands at the target of A:\NEW\CAT.MAG before it is filed.
enum class AtTarget {
  kNothing,     // a fresh copy is written
  kSameBytes,   // the same date-time, size and bytes
  kOtherBytes,  // the same date-time and size, other bytes
  kSameFile,    // a link at the target path leads to the source itself
  kCopyFails,   // nothing, and the disk fills up half-way through the copy
};

// The ways a file is erased after (or instead of) filing.
enum class Erase {
  kBatchMove,  // -m
  kMove,       // filer m
  kMoveN,      // filer m with -n
  kDelete,     // filer d
  kDeleteN,    // filer d with -n
};

const std::string kSource = "A:\\NEW\\CAT.MAG";

class DeletionRuleTest : public LogicTest {
 protected:
  std::string Image() const {
    std::string bytes = MagWithAuthor("TAMA");
    bytes.resize(4000, 'p');
    return bytes;
  }

  void SetUpCase(AtTarget at, Erase erase) {
    NewMachine("C:\\TMP");
    dos_->SetCurrentDir("C:\\TMP");
    dos_->AddDir("D:\\PICS");
    dos_->AddFile(kSource, Image());
    // Every target the road files into: batch mode under the author; the
    // filer straight into the destination, with -n under the author too.
    std::vector<std::string> targets;
    if (erase != Erase::kBatchMove) targets.push_back("D:\\PICS\\CAT.MAG");
    if (erase == Erase::kBatchMove || erase == Erase::kMoveN || erase == Erase::kDeleteN) {
      dos_->AddDir("D:\\PICS\\TAMA");
      targets.push_back("D:\\PICS\\TAMA\\CAT.MAG");
    }
    for (const std::string& t : targets) {
      std::string other = Image();
      other[200] = 'q';
      if (at == AtTarget::kSameBytes) dos_->AddFile(t, Image());
      if (at == AtTarget::kOtherBytes) dos_->AddFile(t, other);
      if (at == AtTarget::kSameFile) dos_->AddLink(t, kSource);
    }
    if (at == AtTarget::kCopyFails) dos_->FailWriteAfter('D', 1000, 0);
    if (erase == Erase::kBatchMove) {
      SetOptions(*rs_, [&](RunOptions& o) { o.move = true; });
      rs_->UserName = "TAMA";
    } else {
      SetOptions(*rs_, [&](RunOptions& o) { o.filer_mode = true; });
      SetOptions(*rs_, [&](RunOptions& o) {
        o.file_by_author = erase == Erase::kMoveN || erase == Erase::kDeleteN;
      });
      dos_->AddProgram("C:\\BIN\\VIEW.EXE");
      dos_->SetEnv("PATH", "C:\\BIN;");
      rs_->LoaderTable[1].ext = "MAG";
      rs_->LoaderTable[1].name = "VIEW.EXE";
      rs_->LoaderCount = 1;
    }
  }

  // The status the case ends the run with.
  int RunCase(Erase erase) {
    rs_->CurrentPath = kSource;
    if (erase == Erase::kBatchMove) {
      FileOutcome outcome;
      EXPECT_EQ(Run([&outcome](RunState& r) { outcome = FileIntoDestination(r); }), -1);
      return outcome.status;
    }
    dos_->QueueKeys(erase == Erase::kMove || erase == Erase::kMoveN ? "m" : "d");
    return Run([](RunState& r) {
      SweepPattern(r);
      FinishRun(r);
    });
  }
};

// With -a the companions are filed and proven too; only the copy of the
// shown file itself lets it go.
TEST_F(DeletionRuleTest, AProvenCompanionDoesNotLetTheFileGo) {
  SetUpCase(AtTarget::kOtherBytes, Erase::kMove);
  dos_->AddFile("A:\\NEW\\CAT.DOC", "notes");
  SetOptions(*rs_, [](RunOptions& o) { o.copy_companions = true; });
  EXPECT_EQ(RunCase(Erase::kMove), 1);
  EXPECT_EQ(dos_->Contents("D:\\PICS\\CAT.DOC"), "notes");
  EXPECT_TRUE(dos_->Exists(kSource));
  EXPECT_NE(dos_->StdErr().find(kSource + " was not deleted"), std::string::npos) << dos_->StdErr();
}

TEST_F(DeletionRuleTest, ASourceGoesOnlyWhereAProvenCopyStands) {
  struct Case {
    AtTarget at;
    Erase erase;
    bool erased;
  };
  const Case cases[] = {
      {AtTarget::kNothing, Erase::kBatchMove, true},
      {AtTarget::kNothing, Erase::kMove, true},
      {AtTarget::kNothing, Erase::kMoveN, true},
      {AtTarget::kNothing, Erase::kDelete, true},
      {AtTarget::kNothing, Erase::kDeleteN, true},
      // A batch move leaves a file that stays where it is.
      {AtTarget::kSameBytes, Erase::kBatchMove, false},
      {AtTarget::kSameBytes, Erase::kMove, true},
      {AtTarget::kSameBytes, Erase::kMoveN, true},
      {AtTarget::kSameBytes, Erase::kDelete, true},
      {AtTarget::kSameBytes, Erase::kDeleteN, true},
      {AtTarget::kOtherBytes, Erase::kBatchMove, false},
      {AtTarget::kOtherBytes, Erase::kMove, false},
      {AtTarget::kOtherBytes, Erase::kMoveN, false},
      {AtTarget::kOtherBytes, Erase::kDelete, true},  // d without -n files nothing
      {AtTarget::kOtherBytes, Erase::kDeleteN, false},
      // A link is taken, never the copy that stays: the file is filed
      // beside it (CAT.000), and that copy lets it go.
      {AtTarget::kSameFile, Erase::kBatchMove, true},
      {AtTarget::kSameFile, Erase::kMove, true},
      {AtTarget::kSameFile, Erase::kMoveN, true},
      {AtTarget::kSameFile, Erase::kDelete, true},
      {AtTarget::kSameFile, Erase::kDeleteN, true},
      {AtTarget::kCopyFails, Erase::kBatchMove, false},
      {AtTarget::kCopyFails, Erase::kMove, false},
      {AtTarget::kCopyFails, Erase::kMoveN, false},
      {AtTarget::kCopyFails, Erase::kDelete, true},
      {AtTarget::kCopyFails, Erase::kDeleteN, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at target " << static_cast<int>(c.at) << ", erase "
                                    << static_cast<int>(c.erase));
    SetUpCase(c.at, c.erase);
    const int status = RunCase(c.erase);
    EXPECT_EQ(!dos_->Exists(kSource), c.erased) << dos_->StdOut() << dos_->StdErr();
    // A file the filer was asked to erase and kept makes the run's status 1.
    if (c.erase != Erase::kBatchMove) {
      EXPECT_EQ(status, c.erased ? 0 : 1);
    }
    if (!c.erased) {
      EXPECT_EQ(dos_->Contents(kSource), Image());
    } else if (c.erase != Erase::kDelete) {
      // Filed before it went: an identical copy stands.
      bool copy = false;
      for (const char* t : {"D:\\PICS\\CAT.MAG", "D:\\PICS\\TAMA\\CAT.MAG", "D:\\PICS\\CAT.000",
                            "D:\\PICS\\TAMA\\CAT.000"}) {
        copy = copy || dos_->Contents(t) == Image();
      }
      EXPECT_TRUE(copy);
    }
    // The filer says why it kept a file it filed; batch mode has its own
    // lines for that.
    const bool filer_kept = !c.erased && c.erase != Erase::kBatchMove;
    EXPECT_EQ(dos_->StdErr().find(" was not deleted: ") != std::string::npos, filer_kept)
        << dos_->StdErr();
    EXPECT_EQ(dos_->OpenHandleCount(), 0);
  }
}

TEST_F(DeletionRuleTest, TheLinesThatFollowAKeptSource) {
  // Batch: the line of a move that did not happen.
  SetUpCase(AtTarget::kCopyFails, Erase::kBatchMove);
  EXPECT_EQ(RunCase(Erase::kBatchMove), 1);
  EXPECT_NE(dos_->StdOut().find(" bytes copying! Not Moved!\n"), std::string::npos)
      << dos_->StdOut();
  // The filer: no deletion line, a diagnostic, and the entry stays.
  SetUpCase(AtTarget::kOtherBytes, Erase::kMove);
  EXPECT_EQ(RunCase(Erase::kMove), 1);
  EXPECT_EQ(dos_->StdOut().find("this file deleted!"), std::string::npos);
  EXPECT_EQ(dos_->StdErr(),
            "pixo: A:\\NEW\\CAT.MAG was not deleted: the file there has the same date, time and "
            "size but other bytes\n");
}

TEST_F(DeletionRuleTest, AMoveSyncsItsCopyBeforeTheSourceGoes) {
  for (Erase erase : {Erase::kBatchMove, Erase::kMove}) {
    SetUpCase(AtTarget::kNothing, erase);
    EXPECT_EQ(RunCase(erase), 0);
    EXPECT_EQ(dos_->SyncCount(), 1);
  }
  // A plain copy is not synced.
  SetUpCase(AtTarget::kNothing, Erase::kBatchMove);
  SetOptions(*rs_, [&](RunOptions& o) { o.move = false; });
  EXPECT_EQ(RunCase(Erase::kBatchMove), 0);
  EXPECT_EQ(dos_->SyncCount(), 0);
}

}  // namespace
}  // namespace pixo
