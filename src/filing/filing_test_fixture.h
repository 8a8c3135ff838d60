/// The machine the filing tests start from: a source drive A: with A:\NEW,
/// a destination D:\PICS, the temporary base C:\TMP and a work directory
/// holding one leftover file, so that a test sees whether it was cleaned.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory_dos.h"
#include "state/run_state.h"

namespace pixo {

class FilingTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kOtherTime = kMemoryDosDefaultTime + 1;  // two seconds later

  void SetUp() override {
    dos_ = std::make_unique<MemoryDos>();
    dos_->AddDrive('A');
    dos_->AddDrive('D');
    dos_->AddDir("A:\\NEW");
    dos_->AddDir("D:\\PICS\\Tama");
    dos_->AddFile("C:\\TMP\\$PIXO$\\LEFT.MAG", "unpacked");
    dos_->SetCurrentDir("C:\\TMP");
    rs_ = std::make_unique<RunState>(dos_.get());
    rs_->TmpBase = "C:\\TMP\\";
    rs_->WorkDir = "C:\\TMP\\$pixo$";
    rs_->DestDir = "D:\\PICS";
    rs_->DestDrive = 4;
    rs_->UserName = "Tama";
    rs_->CurrentPath = "A:\\NEW\\CAT.MAG";
  }

  /// Runs a procedure; the exit status when it ended the process, -1 when
  /// it returned.
  template <typename Procedure>
  int Run(Procedure procedure) {
    try {
      procedure(*rs_);
    } catch (const ProcessExit& exit) {
      return exit.status;
    }
    return -1;
  }

  bool WorkDirCleaned() { return !dos_->Exists("C:\\TMP\\$PIXO$"); }

  std::unique_ptr<MemoryDos> dos_;
  std::unique_ptr<RunState> rs_;
};

}  // namespace pixo
