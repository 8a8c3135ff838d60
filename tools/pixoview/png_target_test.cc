// --png never writes over an input, over a file that is no PNG the viewer
// wrote, or through a link, and leaves no temporary file behind.

#include "png_target.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "real_images.h"
#include "support/temp_dir.h"
#include "viewer_test_runs.h"

namespace pixoview {
namespace {

using test_support::TempDir;

std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.c_str());
  while (const dirent* e = d ? readdir(d) : nullptr)
    if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
  if (d) closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::string Chunk(const std::string& type, const std::string& data) {
  std::string c;
  for (int shift : {24, 16, 8, 0}) c += static_cast<char>((data.size() >> shift) & 0xFF);
  return c + type + data + "CRC!";
}

TEST(PngTargetTest, TheMarkIsLookedForBeforeTheImageData) {
  const std::string sig = "\x89PNG\r\n\x1a\n";
  const std::string head = Chunk("IHDR", std::string(13, '\0'));
  const std::string mark = Chunk("tEXt", std::string("Software\0PIXOVIEW.EXE", 21));
  EXPECT_TRUE(IsViewerPng(sig + head + mark + Chunk("IDAT", "x")));
  EXPECT_FALSE(IsViewerPng(sig + head + Chunk("IDAT", "x") + mark));
  EXPECT_FALSE(IsViewerPng(sig + head + Chunk("tEXt", std::string("Software\0GIMP", 13))));
  EXPECT_FALSE(IsViewerPng("MAKI02  " + head + mark));
  EXPECT_FALSE(IsViewerPng(sig + mark.substr(0, 12)));  // cut inside the chunk
}

TEST(PngTargetTest, ThePngIsWrittenUnderItsNameAndMayBeWrittenAgain) {
  TempDir dir;
  const std::string out = dir.Path("out.png");
  for (int round = 0; round < 2; ++round) {
    const test::Result r = test::RunViewer({"--png", out, test::RealImage("SMALL40.MAG")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Listing(dir.Path()), std::vector<std::string>{"out.png"});
  }
  struct stat st;
  ASSERT_EQ(stat(out.c_str(), &st), 0);
  const mode_t mask = umask(0);
  umask(mask);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// Each case: the output named, what must stay as it was, the reason.
TEST(PngTargetTest, WhatIsNoPngOfTheViewerIsNeverReplaced) {
  TempDir dir;
  const std::string a = dir.WriteBytes("A.MAG", test::ReadRealImage("SMALL40.MAG"));
  const std::string b = dir.WriteBytes("B.MAG", test::ReadRealImage("SMALL64.MAG"));
  const std::string foreign =
      dir.WriteBytes("foreign.png", test::ReadRealImage("expected/SMALL40.png"));
  const std::string victim = dir.Write("victim.txt", "keep me");
  symlink(victim.c_str(), dir.Path("link.png").c_str());
  symlink(dir.Path("nowhere.png").c_str(), dir.Path("dangling.png").c_str());
  link(a.c_str(), dir.Path("same.png").c_str());
  // A PNG the viewer wrote, reached through a link, is not written either.
  ASSERT_EQ(test::RunViewer({"--png", dir.Path("made.png"), b}).status, 0);
  symlink(dir.Path("made.png").c_str(), dir.Path("to_made.png").c_str());
  const std::vector<std::string> before = Listing(dir.Path());
  struct Case {
    std::vector<std::string> args;
    std::string kept;  // a file whose bytes must not change
    std::string reason;
  };
  const Case cases[] = {
      {{"--png", a, b}, a, "exists and is no PNG file that PIXOVIEW.EXE wrote"},  // --png *.MAG
      {{"--png", a, a}, a, "is one of the pictures to read"},
      {{"--png", dir.Path("same.png"), a}, a, "is one of the pictures to read"},
      {{"--png", foreign, b}, foreign, "exists and is no PNG file that PIXOVIEW.EXE wrote"},
      {{"--png", dir.Path("link.png"), b}, victim, "is a symbolic link"},
      {{"--png", dir.Path("dangling.png"), b}, victim, "is a symbolic link"},
      {{"--png", dir.Path("to_made.png"), a}, dir.Path("made.png"), "is a symbolic link"},
      {{"--sheet", "--png", a, dir.Path()}, a, "is one of the pictures to read"},
  };
  for (const Case& c : cases) {
    const std::string kept = dir.Read(c.kept.substr(dir.Path().size() + 1));
    const test::Result r = test::RunViewer(c.args);
    EXPECT_EQ(r.status, 1) << c.args[1];
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args[1] << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_EQ(dir.Read(c.kept.substr(dir.Path().size() + 1)), kept) << c.args[1];
    EXPECT_EQ(Listing(dir.Path()), before) << c.args[1] << ": a file was made or left";
  }
}

TEST(PngTargetTest, NothingIsMadeWhenThePictureOrTheDirectoryFails) {
  TempDir dir;
  const std::string out = dir.MakeDir("out");
  const test::Result bad = test::RunViewer({"--png", out + "/z.png", dir.Write("BAD.MAG", "x")});
  EXPECT_EQ(bad.status, 1);
  if (geteuid() != 0) {  // root writes into any directory
    chmod(out.c_str(), 0555);
    const test::Result denied =
        test::RunViewer({"--png", out + "/y.png", test::RealImage("SMALL40.MAG")});
    chmod(out.c_str(), 0755);
    EXPECT_EQ(denied.status, 1);
    EXPECT_NE(denied.err.find("cannot create " + out + "/y.png"), std::string::npos) << denied.err;
  }
  EXPECT_TRUE(Listing(out).empty());
}

// What changes under the output's name between the check and the placing
// is kept, and nothing is put in its place.
TEST(PngTargetTest, AFileThatChangedSinceTheCheckIsKept) {
  TempDir dir;
  struct Case {
    const char* name;
    bool exists_at_check;  // a PNG of the viewer is there when checked
  };
  for (const Case& c : {Case{"new.png", false}, Case{"old.png", true}}) {
    const std::string out = dir.Path(c.name);
    if (c.exists_at_check) {
      ASSERT_EQ(test::RunViewer({"--png", out, test::RealImage("SMALL40.MAG")}).status, 0);
    }
    PngTarget target(out);
    std::string error;
    ASSERT_TRUE(target.Check({}, &error)) << error;
    FILE* file = target.Create(&error);
    ASSERT_NE(file, nullptr) << error;
    std::fputs("new bytes", file);
    // Another program saves its own file under the name meanwhile.
    unlink(out.c_str());
    dir.Write(c.name, "someone else's");
    EXPECT_FALSE(target.Place(&error));
    EXPECT_NE(error.find(out), std::string::npos) << error;
    EXPECT_EQ(dir.Read(c.name), "someone else's") << c.name;
  }
  EXPECT_EQ(Listing(dir.Path()), (std::vector<std::string>{"new.png", "old.png"}));
}

}  // namespace
}  // namespace pixoview
