/// The machine most unit tests of the logic start from: source drive A:,
/// destination D:\PICS on drive D:, a temporary base on C: and a run state
/// that files into D:\PICS. Tests add what their case needs on top.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/memory_dos.h"
#include "state/run_state.h"
#include "testing/run_to_exit.h"
#include "testing/set_options.h"

namespace pixo {

class LogicTest : public ::testing::Test {
 protected:
  /// A fresh machine and run state with the temporary base `tmp_base`
  /// ("C:\TMP"), its work directory "$pixo$" not yet made.
  void NewMachine(const std::string& tmp_base) {
    rs_.reset();
    dos_ = std::make_unique<MemoryDos>();
    rs_ = std::make_unique<RunState>(dos_.get());
    dos_->AddDrive('A');
    dos_->AddDrive('D');
    dos_->AddDir(tmp_base);
    rs_->TmpBase = tmp_base + "\\";
    rs_->WorkDir = tmp_base + "\\$pixo$";
    SetOptions(*rs_, [&](RunOptions& o) { o.destination = "D:\\PICS"; });
    SetOptions(*rs_, [&](RunOptions& o) { o.dest_drive = 4; });
  }

  /// A batch run started in A:\NEW with the temporary base C:\TMP.
  void NewBatchMachine() {
    NewMachine("C:\\TMP");
    dos_->AddDir("A:\\NEW");
    dos_->SetCurrentDir("A:\\NEW");
    rs_->StartDir = "A:\\NEW";
  }

  /// Runs a procedure; the exit status when it ended the process, -1 when
  /// it returned.
  template <typename Procedure>
  int Run(Procedure procedure) {
    return RunToExit(*rs_, procedure);
  }

  std::unique_ptr<MemoryDos> dos_;
  std::unique_ptr<RunState> rs_;
};

}  // namespace pixo
