/// Asks the terminal of standard output what it can draw, without ever
/// waiting on something that is no terminal.
#pragma once

namespace pixoview {

/// How long the terminal has to answer.
inline constexpr int kQueryTimeoutMs = 100;

/// Sends a primary device-attributes query (ESC [ c) to the controlling
/// terminal when it is the terminal of out_fd and this process is in its
/// foreground, and reads the answer for at most kQueryTimeoutMs. True when
/// the answer lists sixel graphics. The terminal's mode is restored.
bool TerminalAnswersSixels(int out_fd);

}  // namespace pixoview
