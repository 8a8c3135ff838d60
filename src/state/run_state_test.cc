#include "state/run_state.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

TEST(RunStateTest, AFreshStateIsEmptyFalseAndZero) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  EXPECT_EQ(rs->dos, &dos);
  for (int length :
       {rs->CurrentPath.Length(), rs->CurDir.Length(), rs->CurName.Length(), rs->CurExt.Length(),
        rs->SourceDir.Length(), rs->DestDir.Length(), rs->StartDir.Length(),
        rs->ProgramDir.Length(), rs->TmpBase.Length(), rs->WorkDir.Length(),
        rs->ArchivePath.Length(), rs->UserName.Length(), rs->SearchUser.Length(),
        rs->EtcDirName.Length(), rs->LoaderDir.Length(), rs->LzhTool.Length(), rs->ZipTool.Length(),
        rs->TargetPath.Length(), rs->PromptText.Length()}) {
    EXPECT_EQ(length, 0);
  }
  for (int counter :
       {int{rs->FileCount}, int{rs->FileIndex}, int{rs->DeletedCount}, int{rs->ContinueNo},
        int{rs->LoaderCount}, int{rs->AliasCount}, int{rs->GroupCount}, int{rs->DestDrive},
        int{rs->VisitResult}, int{rs->PromptState}, int{rs->AttrWord}, rs->DosErrorCode}) {
    EXPECT_EQ(counter, 0);
  }
  for (bool flag :
       {rs->SameCopy, rs->FilerMode, rs->MoveMode, rs->AlwaysNormal, rs->DebugMode, rs->LzhMode,
        rs->ZipMode, rs->LoaderDirKnown, rs->LzhToolSet, rs->ZipToolSet, rs->DeletePending,
        rs->BackRequested, rs->WorkDirProblemReported, rs->LongProgramPathReported}) {
    EXPECT_FALSE(flag);
  }
  EXPECT_EQ(rs->SourceFile, -1);
  EXPECT_EQ(rs->TargetFile, -1);
  EXPECT_EQ(rs->ProbeFile, -1);
  EXPECT_EQ(rs->FileList.Size(), 0);
  EXPECT_TRUE(rs->FileList[1].Empty());
  EXPECT_TRUE(rs->LoaderTable[kLoaderCapacity].ext.Empty());
  EXPECT_TRUE(rs->GroupNames[kGroupCapacity].Empty());
  EXPECT_EQ(rs->AliasTable[kAliasCapacity].group, 0);
}

TEST(RunStateTest, FieldsKeepTheFirstBytesOfLongerValues) {
  MemoryDos dos;
  auto rs = std::make_unique<RunState>(&dos);
  rs->CurName = "ABCDEFGHIJKLMNOPQRST";
  EXPECT_EQ(rs->CurName, "ABCDEFGH");
  rs->CurrentPath = std::string(80, 'x');
  EXPECT_EQ(rs->CurrentPath.Length(), 79);
}

}  // namespace
}  // namespace pixo
