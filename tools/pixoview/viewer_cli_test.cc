// The viewer program itself: the summary without a terminal, the PNG
// output, the one-line refusal of what is no picture, and the display on a
// pseudo-terminal.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "real_images.h"
#include "test_images.h"

namespace pixoview {
namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(int fd) {
  std::string text;
  char chunk[4096];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, n);
  return text;
}

void ExecViewer(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  std::vector<char*> argv{const_cast<char*>(PIXOVIEW_BINARY)};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  if (const char* asan = std::getenv("ASAN_OPTIONS"))
    envp.push_back(strdup((std::string("ASAN_OPTIONS=") + asan).c_str()));
  envp.push_back(nullptr);
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

// Runs the viewer with stdout and stderr on pipes (no terminal).
Result RunViewer(const std::vector<std::string>& args,
                 const std::vector<std::string>& env = {"LC_ALL=C.UTF-8"}) {
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(err[1], 2);
    close(out[0]);
    close(err[0]);
    ExecViewer(args, env);
  }
  close(out[1]);
  close(err[1]);
  Result r;
  r.err = ReadAll(err[0]);  // the viewer writes little; one pipe at a time is safe
  r.out = ReadAll(out[0]);
  close(out[0]);
  close(err[0]);
  int status;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

class TempDir {
 public:
  TempDir() {
    char pattern[] = "/tmp/pixoview-test-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempDir() { fs::remove_all(path_); }
  std::string File(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string p = path_ + "/" + name;
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return p;
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

bool IsOneLine(const std::string& text) {
  return !text.empty() && text.back() == '\n' && text.find('\n') == text.size() - 1;
}

TEST(ViewerSummaryTest, PrintsOneLineWithoutATerminal) {
  struct Case {
    const char* file;
    const char* line;
  };
  const Case cases[] = {
      {"PAT16.MAG",
       "MAG 640x400, 16 colours, author \"TAMA\", comment \"pymag test: 16 colours 640x400 "
       "patterns\"\n"},
      {"PAT256.MAG",
       "MAG 320x200, 256 colours, author \"TAMA\", comment \"pymag test: 256 colours 320x200\"\n"},
      {"SJISUSR.MAG",  // the author in hiragana, converted to UTF-8
       "MAG 480x288, 16 colours, author \"\xe3\x81\x9f\xe3\x81\xbe\", comment \"author field "
       "patched to cp932 bytes after encoding\"\n"},
      {"pc98vn_e004.pi", "PI 480x288, 16 colours, author \"\", comment \"\"\n"},
  };
  for (const Case& c : cases) {
    const Result r = RunViewer({test::RealImage(c.file)});
    EXPECT_EQ(r.status, 0) << c.file << r.err;
    EXPECT_EQ(r.out, c.line);
    EXPECT_EQ(r.err, "");
  }
}

TEST(ViewerSummaryTest, EscapesControlBytesOfTheHeader) {
  test::Picture pic;
  pic.width = 16;
  pic.height = 2;
  pic.pixels.assign(32, 3);
  test::MagOptions options;
  options.user = "\x1b]0;owned\x07";
  options.comment = "\x1b[2J";
  TempDir dir;
  const Result r = RunViewer({dir.File("EVIL.MAG", test::EncodeMag(pic, options))});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "MAG 16x2, 16 colours, author \"\\x1b]0;owned\\x07\", comment \"\\x1b[2J\"\n");
}

TEST(ViewerPngTest, WritesThePictureAsAPalettePng) {
  TempDir dir;
  for (const char* name : {"PAT256.MAG", "SMALL64.MAG", "pc98vn_e004.pi"}) {
    const std::string png = dir.path() + "/out.png";
    const Result r = RunViewer({"--png", png, test::RealImage(name)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    test::PngPicture written, expected;
    ASSERT_TRUE(test::ReadPng(png, &written));
    const std::string reference =
        std::string(name).ends_with(".pi")
            ? test::RealImage("pc98vn_e004.pi.png")
            : test::RealImage("expected/" + std::string(name, std::string(name).find('.')) +
                              ".png");
    ASSERT_TRUE(test::ReadPng(reference, &expected));
    EXPECT_EQ(written.width, expected.width);
    EXPECT_EQ(written.height, expected.height);
    EXPECT_EQ(written.rgb, expected.rgb) << name;
    EXPECT_FALSE(written.indices.empty());
  }
}

TEST(ViewerPngTest, AnUnwritablePathGivesOneLineAndStatus1) {
  const Result r = RunViewer({"--png", "/nonexistent-dir/x.png", test::RealImage("SMALL40.MAG")});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(IsOneLine(r.err)) << r.err;
  EXPECT_NE(r.err.find("cannot create /nonexistent-dir/x.png"), std::string::npos) << r.err;
}

TEST(ViewerRefusalTest, WhatIsNoPictureGivesOneLineAndStatus1) {
  TempDir dir;
  auto pi = test::ReadRealImage("pc98vn_e004.pi");
  pi.resize(pi.size() / 2);
  struct Case {
    std::string path;
    const char* reason;
  };
  const Case cases[] = {
      {dir.File("CAT.FAR", {'F', 'A', 'L', 'D', 'T', 'A', ' ', 0, 1, 2, 3}),
       "not a MAG or PI image"},
      {dir.File("EMPTY.MAG", {}), "not a MAG or PI image"},
      {dir.File("HALF.PI", pi), "truncated PI image: picture data cut short"},
      {dir.path() + "/MISSING.MAG", "No such file or directory"},
      {dir.path(), "not a file"},
  };
  for (const Case& c : cases) {
    const Result r = RunViewer({c.path});
    EXPECT_EQ(r.status, 1) << c.path;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(IsOneLine(r.err)) << r.err;
    EXPECT_EQ(r.err, "PIXOVIEW.EXE: " + c.path + ": " + c.reason + "\n");
  }
}

TEST(ViewerRefusalTest, EveryImageCutAtTenLengthsGivesOneLineAndStatus1) {
  TempDir dir;
  for (const char* name : {"PAT16.MAG", "PAT256.MAG", "PC98VN.MAG", "SJISUSR.MAG", "SMALL40.MAG",
                           "SMALL64.MAG", "pc98vn_e004.pi"}) {
    const auto file = test::ReadRealImage(name);
    for (size_t length :
         {size_t{0}, size_t{3}, size_t{20}, size_t{70}, size_t{150}, file.size() / 3,
          file.size() / 2, file.size() * 3 / 4, file.size() - 32, file.size() - 8}) {
      const std::string path =
          dir.File("CUT", std::vector<uint8_t>(file.begin(), file.begin() + length));
      const Result r = RunViewer({path});
      EXPECT_EQ(r.status, 1) << name << " cut to " << length;
      EXPECT_TRUE(IsOneLine(r.err)) << name << " cut to " << length << ": " << r.err;
      EXPECT_EQ(r.out, "");
    }
  }
}

TEST(ViewerUsageTest, HelpAndBadArguments) {
  const Result help = RunViewer({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("usage: PIXOVIEW.EXE [--png OUT.png] FILE\n", 0), 0u) << help.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{}, {"--bogus", "x"}, {"a", "b"}, {"x", "--png"}}) {
    const Result r = RunViewer(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(r.err.empty());
  }
}

// Runs the viewer on a pseudo-terminal of 80x24 cells and collects what it
// writes there until it exits; fails the test after 20 seconds.
Result RunOnTerminal(const std::string& file, const std::string& term) {
  int master;
  winsize ws{};
  ws.ws_col = 80;
  ws.ws_row = 24;
  ws.ws_xpixel = 800;
  ws.ws_ypixel = 480;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &ws);
  if (pid == 0) ExecViewer({file}, {"LC_ALL=C.UTF-8", "TERM=" + term});
  Result r;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      ADD_FAILURE() << "the viewer did not return";
      break;
    }
    if (poll(&p, 1, 200) <= 0) continue;
    char chunk[4096];
    const ssize_t n = read(master, chunk, sizeof chunk);
    if (n <= 0) break;  // EIO once the viewer has closed the terminal
    r.out.append(chunk, n);
  }
  close(master);
  int status;
  waitpid(pid, &status, 0);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return r;
}

TEST(ViewerTerminalTest, DrawsGraphicsOnATerminalAndReturns) {
  struct Case {
    const char* term;
    const char* marker;  // what the output must hold
  };
  const Case cases[] = {
      {"xterm-kitty", "\x1b_G"},       // kitty graphics
      {"mlterm", "\x1bP"},             // sixels
      {"xterm-256color", "\x1b[38;"},  // coloured symbols
  };
  for (const Case& c : cases) {
    const Result r = RunOnTerminal(test::RealImage("PAT16.MAG"), c.term);
    EXPECT_EQ(r.status, 0) << c.term;
    EXPECT_NE(r.out.find(c.marker), std::string::npos) << c.term << ": " << r.out.substr(0, 80);
    EXPECT_EQ(r.out.find("MAG 640x400"), std::string::npos) << "no summary on a terminal";
  }
}

TEST(ViewerTerminalTest, LeavesTheLastFourLinesFree) {
  const Result r = RunOnTerminal(test::RealImage("SMALL40.MAG"), "xterm-256color");
  ASSERT_EQ(r.status, 0);
  // Symbols: one line of text per cell row; the terminal has 24.
  size_t lines = 0;
  for (char ch : r.out) lines += ch == '\n';
  EXPECT_GE(lines, 2u);
  EXPECT_LE(lines, 24u - 4u + 1u) << r.out;
}

}  // namespace
}  // namespace pixoview
