// The contact sheet as the filer's viewer: the viewer line of pixo(1)
// shows the sheet of the file's directory, then pixo asks about the file.
#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(SheetFilerE2eTest, TheSheetOfTheDirectoryComesBeforeThePrompt) {
  TempDir tmp;
  const std::string pixo = InstallPixo(tmp, "*MAG=PIXOVIEW.EXE --sheet --folder --all\r\n");
  InstallProgram("PIXOVIEW.EXE", tmp.Path("bin"));
  tmp.MakeDir("sorted");
  for (int i = 1; i <= 5; ++i)
    tmp.Write("pics/P0" + std::to_string(i) + ".MAG", test_support::MagImage("Tama", "", i));
  RunOptions o;
  o.args = {"-f", "-dC:\\SORTED", "C:\\PICS\\*.MAG"};
  // kitty graphics by the terminal's name: the viewer asks the terminal
  // nothing that could take the key meant for pixo.
  o.env = BaseEnv("C=" + tmp.Path() + ",free=1048576", {{"TMP", "C:\\TMP"},
                                                        {"DOSPATH", "C:\\BIN;"},
                                                        {"PATH", "/usr/bin:/bin"},
                                                        {"TERM", "xterm-kitty"},
                                                        {"LC_ALL", "C.UTF-8"}});
  o.cwd = tmp.Path();
  const PtyResult r = ExecuteInPty(pixo, o, {"q"});
  ASSERT_FALSE(r.timed_out) << r.screen;
  EXPECT_EQ(r.status, 0) << r.screen;
  EXPECT_TRUE(r.mode_restored);
  // Five pictures in rows of four: two pictures on the terminal.
  EXPECT_EQ(Count(r.screen, "\x1b_Ga=T"), 2u) << r.screen.substr(0, 200);
  const size_t names = r.screen.find("P01.MAG             P02.MAG             P03.MAG");
  ASSERT_NE(names, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("P05.MAG", names), std::string::npos);
  EXPECT_NE(r.screen.find("do you copy this file ?", names), std::string::npos) << r.screen;
}

}  // namespace
}  // namespace pixo::e2e
