/// Running the viewer from its tests: on pipes (no terminal), or on a
/// pseudo-terminal of 80x24 cells of 10x20 pixels that may answer the
/// viewer's query and take keys.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "support/run.h"

namespace pixoview::test {

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

// The viewer's run with env given as NAME=VALUE texts; the sanitizers'
// settings of the test reach it too.
inline test_support::RunOptions ViewerOptions(const std::vector<std::string>& args,
                                              const std::vector<std::string>& env) {
  test_support::RunOptions o;
  o.args = args;
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    o.env[e.substr(0, eq)] = eq == std::string::npos ? "" : e.substr(eq + 1);
  }
  if (const char* asan = std::getenv("ASAN_OPTIONS")) o.env["ASAN_OPTIONS"] = asan;
  return o;
}

// Runs the viewer with stdout and stderr on pipes (no terminal).
inline Result RunViewer(const std::vector<std::string>& args,
                        const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"}) {
  const test_support::RunResult r =
      test_support::RunProgram(PIXOVIEW_BINARY, ViewerOptions(args, env));
  return Result{r.status, r.out, r.err};
}

// Runs the viewer on a pseudo-terminal of 80x24 cells (800x480 pixels)
// and collects what it writes there until it exits. When answer is given,
// the terminal answers a device-attributes query with it: the answer is
// typed ahead, before the viewer asks, so that it is there within the
// viewer's wait however slow the machine is. keys are typed each when the
// viewer waits for one.
inline Result RunOnTerminal(const std::vector<std::string>& args,
                            const std::vector<std::string>& env, const std::string& answer = "",
                            const std::vector<std::string>& keys = {}) {
  test_support::PtyOptions pty;
  pty.rows = 24;
  pty.cols = 80;
  pty.x_pixels = 800;
  pty.y_pixels = 480;
  pty.typed_ahead = answer;
  pty.keys = keys;
  const test_support::PtyResult r =
      test_support::RunInPty(PIXOVIEW_BINARY, ViewerOptions(args, env), pty);
  return Result{r.status, r.screen, ""};
}

}  // namespace pixoview::test
