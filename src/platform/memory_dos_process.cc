// The in-memory DOS: the environment, the arguments, programs that "run",
// the end of the process and the console.
#include "platform/dos_name.h"
#include "platform/memory_dos.h"
#include "platform/memory_dos_impl.h"

namespace pixo {

Text255 MemoryDos::GetEnv(std::string_view name) {
  auto it = impl_->env.find(MemoryKey(name));
  return it == impl_->env.end() ? Text255() : Text255(it->second);
}

bool MemoryDos::HasEnv(std::string_view name) {
  return impl_->env.count(MemoryKey(name)) != 0;
}

// The problem text doubles as the switch: while it is not empty, the call refuses and hands it
// over. The path is cleared first, so a refusal leaves it empty. On success *problem is not
// written, so a caller must go by the return code.
int MemoryDos::SuppliedTempBase(Text255* dos_path, std::string* problem) {
  dos_path->Clear();
  if (!impl_->supplied_temp_problem.empty()) {
    *problem = impl_->supplied_temp_problem;
    return kDosAccessDenied;
  }
  *dos_path = impl_->supplied_temp_base;
  return kDosOk;
}

void MemoryDos::SetSuppliedTempBase(std::string_view dos_path, std::string_view problem) {
  impl_->supplied_temp_base = dos_path;
  impl_->supplied_temp_problem = problem;
}

int MemoryDos::ArgCount() {
  return static_cast<int>(impl_->args.size());
}

// Index 0 is the program's own path, which ArgCount leaves out. The arguments start at 1, so with
// two of them Arg(2) reads args[1] and Arg(3) is empty.
Text255 MemoryDos::Arg(int index) {
  if (index == 0) return Text255(impl_->program_path);
  if (index < 1 || index > ArgCount()) return Text255();
  return Text255(impl_->args[static_cast<size_t>(index) - 1]);
}

int MemoryDos::RunInteractiveProgram(std::string_view program, std::string_view tail) {
  // The run is recorded before its effect runs, which may run others.
  const size_t at = impl_->runs.size();
  int result = RunProgram(program, tail, HostNamesake::kYes);
  // The entry is reached by index because runs started by the effect may grow the vector and move
  // its elements.
  if (impl_->runs.size() > at) impl_->runs[at].interactive = true;
  return result;
}

void MemoryDos::NoteWorkDir(std::string_view path) {
  impl_->noted_work_dir = std::string(path);
}

const std::string& MemoryDos::NotedWorkDir() const {
  return impl_->noted_work_dir;
}

int MemoryDos::RunProgram(std::string_view program, std::string_view tail, HostNamesake namesake) {
  Located at = impl_->Locate(program);
  // The program of the name without extension stands in, as a host program
  // does on the host; names here are upper case, so case never differs.
  std::string_view base = DosProgramBase(program);
  if (namesake == HostNamesake::kYes && at.code == kDosOk && at.node == nullptr && !base.empty()) {
    Located stand_in = impl_->Locate(base);
    if (stand_in.node && !stand_in.node->IsDir() && stand_in.node->is_program) at = stand_in;
  }
  int result;
  auto chosen = impl_->run_results.find(Impl::FullKey(at));
  if (chosen != impl_->run_results.end()) {
    result = chosen->second;
  } else if (at.code != kDosOk) {
    result = at.code;
  } else if (at.node == nullptr) {
    result = kDosFileNotFound;
  } else if (at.node->IsDir()) {
    result = kDosAccessDenied;
  } else if (!at.node->is_program) {
    result = kDosBadFormat;
  } else {
    result = kDosOk;
  }
  impl_->runs.push_back(ProgramRun{std::string(program), std::string(tail), result});
  // Reset before the effect runs, so that a status the effect sets survives, and a failed start
  // does not show the status of an earlier child.
  impl_->child_status = 0;
  if (result == kDosOk && at.node->effect) {
    ProgramEffect effect = at.node->effect;  // the effect may change the tree
    effect(*this, tail);
  }
  return result;
}

void MemoryDos::SetChildExitStatus(int status) {
  impl_->child_status = status;
}

int MemoryDos::ChildExitStatus() {
  return impl_->child_status;
}

// The status is stored before the throw, so it can still be read once the exception is caught.
// Control does not return to the caller.
void MemoryDos::Exit(int status) {
  impl_->exit_status = status;
  throw ProcessExit{status};
}

// The text goes to the screen as well, which mixes it with the ConsoleOut bytes in the order
// written. WriteStdErr leaves the screen alone.
int MemoryDos::WriteStdOut(std::string_view text) {
  impl_->std_out.append(text);
  impl_->screen.append(text);
  return kDosOk;
}

int MemoryDos::WriteStdErr(std::string_view text) {
  impl_->std_err.append(text);
  return kDosOk;
}

void MemoryDos::FlushStdOut() {
  ++impl_->flush_count;
  impl_->flushed_up_to = impl_->std_out.size();
}

uint8_t MemoryDos::ReadKey() {
  if (impl_->keys.empty()) return 3;  // end of input reads as Ctrl-C
  uint8_t key = impl_->keys.front();
  impl_->keys.pop_front();
  return key;
}

void MemoryDos::ConsoleOut(uint8_t byte) {
  impl_->console.push_back(static_cast<char>(byte));
  impl_->screen.push_back(static_cast<char>(byte));
}

void MemoryDos::HoldRunLock(std::string_view path, std::function<void(MemoryDos&)> on_release) {
  impl_->foreign_locks[Impl::FullKey(impl_->Locate(path))] = std::move(on_release);
}

bool MemoryDos::HoldsRunLock(std::string_view path) {
  return impl_->own_locks.count(Impl::FullKey(impl_->Locate(path))) > 0;
}

int MemoryDos::TakeRunLock(std::string_view path, bool wait) {
  Located at = impl_->Locate(path);
  if (at.code != kDosOk) return at.code;
  if (at.node != nullptr && at.node->IsDir()) return kDosAccessDenied;
  std::string key = Impl::FullKey(at);
  auto foreign = impl_->foreign_locks.find(key);
  if (foreign != impl_->foreign_locks.end()) {
    if (!wait) return kDosLockViolation;
    // The other run finishes while this one waits.
    std::function<void(MemoryDos&)> release = std::move(foreign->second);
    // The lock is erased before its callback runs, so the callback already finds it gone. That is
    // why the function is moved out first: erasing the entry destroys it.
    impl_->foreign_locks.erase(foreign);
    if (release) release(*this);
  }
  impl_->own_locks.insert(key);
  return kDosOk;
}

}  // namespace pixo
