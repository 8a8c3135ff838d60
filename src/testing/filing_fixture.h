/// The machine the filing tests (and those of the free-space guard that
/// filing calls) start from: a source drive A: with A:\NEW,
/// a destination D:\PICS, the temporary base C:\TMP and a work directory
/// holding one leftover file, so that a test sees whether it was cleaned.
#pragma once

#include "testing/logic_fixture.h"

namespace pixo {

class FilingTest : public LogicTest {
 protected:
  static constexpr uint32_t kOtherTime = kMemoryDosDefaultTime + 1;  // two seconds later

  void SetUp() override {
    NewMachine("C:\\TMP");
    dos_->AddDir("A:\\NEW");
    dos_->AddDir("D:\\PICS\\Tama");
    dos_->AddFile("C:\\TMP\\$PIXO$\\LEFT.MAG", "unpacked");
    dos_->SetCurrentDir("C:\\TMP");
    rs_->UserName = "Tama";
    rs_->CurrentPath = "A:\\NEW\\CAT.MAG";
  }

  bool WorkDirCleaned() { return !dos_->Exists("C:\\TMP\\$PIXO$"); }
};

}  // namespace pixo
