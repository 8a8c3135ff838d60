/// What a fatal signal must undo: the terminal mode that a key read
/// changed, and the files that Create made and that are not yet closed (a
/// partial copy target must not stay behind). SIGINT, SIGTERM and SIGHUP
/// restore, remove and end the process with 128 + the signal number.
#pragma once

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

/// While a child runs, the parent leaves SIGINT to the child, as a shell
/// does; Ctrl-C ends the child, not the run.
void IgnoreInterruptsForChild(bool ignore);

}  // namespace pixo
