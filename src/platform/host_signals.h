/// What a fatal signal must undo: the terminal mode that a key read
/// changed, the files that Create made and that are not yet closed (a
/// partial copy target must not stay behind), the child that runs and the
/// work directory. SIGINT, SIGTERM and SIGHUP end the running child's
/// process group and wait for it, restore, remove, empty and remove the
/// work directory, and end the process with 128 + the signal number.
#pragma once

#include <sys/types.h>
#include <termios.h>

namespace pixo {

/// Installs the handlers of SIGINT, SIGTERM and SIGHUP.
void InstallFatalSignalHandlers();

/// Remembers the terminal mode of standard input to restore; clears it.
void RememberTerminalMode(const termios& mode);
void ForgetTerminalMode();
/// Restores a remembered terminal mode (async-signal-safe).
void RestoreTerminalMode();

/// Registers a host file made by Create until it is closed; a slot number
/// for ForgetCreatedFile, or -1 when the table is full.
int RememberCreatedFile(const char* host_path);
void ForgetCreatedFile(int slot);

/// The host directory that a fatal signal empties and removes: the work
/// directory; empty for none.
void RememberWorkDir(const char* host_path);

/// A child runs as the leader of its own process group, so that a signal
/// that ends the run ends the child and whatever it started. An
/// interactive one (the viewer) holds the terminal while it runs, and
/// Ctrl-C ends it alone, as a shell does; Ctrl-C during any other child
/// ends the run after the child. BlockFatalSignals keeps the handlers
/// off while the child is being started and noted.
void BlockFatalSignals(bool block);
void ChildStarted(pid_t pid, bool interactive);
void ChildEnded();
/// Gives the terminal of standard input to the child's group, where this
/// process holds it; false otherwise.
bool HandTerminalTo(pid_t pgid);
/// Takes the terminal back after HandTerminalTo.
void TakeTerminalBack();

}  // namespace pixo
