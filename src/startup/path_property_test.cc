// A property of whole runs over long random paths: every path an
// operation receives is one the run was given or built whole from them,
// never a cut one (which names a parent, the base itself, or a shorter
// name). Runs whose paths do not fit end before anything is made.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/memory_dos.h"
#include "startup/file_sweep.h"
#include "startup/finish_run.h"
#include "startup/startup.h"
#include "support/image_files.h"
#include "testing/run_to_exit.h"

namespace pixo {
namespace {

using test_support::MagWithAuthor;

// The in-memory DOS, noting every path it is given and what for.
class RecordingDos : public MemoryDos {
 public:
  struct Op {
    std::string what;
    std::string path;
  };
  std::vector<Op> ops;

  int FindFirst(std::string_view p, uint8_t mask, DosSearchHit* hit) override {
    Note("find", p);
    return MemoryDos::FindFirst(p, mask, hit);
  }
  int GetAttr(std::string_view p, uint16_t* attr) override {
    Note("attr", p);
    return MemoryDos::GetAttr(p, attr);
  }
  int OpenRead(std::string_view p, DosHandle* h) override {
    Note("read", p);
    return MemoryDos::OpenRead(p, h);
  }
  int Create(std::string_view p, DosHandle* h) override {
    Note("create", p);
    return MemoryDos::Create(p, h);
  }
  int ChangeDir(std::string_view p) override {
    Note("cd", p);
    return MemoryDos::ChangeDir(p);
  }
  int MakeDir(std::string_view p) override {
    Note("mkdir", p);
    return MemoryDos::MakeDir(p);
  }
  int RemoveDir(std::string_view p) override {
    Note("rmdir", p);
    return MemoryDos::RemoveDir(p);
  }
  int DeleteFile(std::string_view p) override {
    Note("delete", p);
    return MemoryDos::DeleteFile(p);
  }
  int RemoveTree(std::string_view p) override {
    Note("rmtree", p);
    return MemoryDos::RemoveTree(p);
  }
  int TakeRunLock(std::string_view p, bool wait) override {
    Note("lock", p);
    return MemoryDos::TakeRunLock(p, wait);
  }
  int RunProgram(std::string_view program, std::string_view tail,
                 HostNamesake namesake = HostNamesake::kNo) override {
    Note("run", program);
    // Every drive path in the tail is an operand the archiver works on.
    size_t start = 0;
    std::string t(tail);
    while (start < t.size()) {
      size_t blank = t.find(' ', start);
      std::string word =
          t.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
      if (word.size() > 5 && word.compare(word.size() - 5, 5, ">null") == 0)
        word.resize(word.size() - 5);
      if (word.size() >= 2 && word[1] == ':') Note("operand", word);
      if (blank == std::string::npos) break;
      start = blank + 1;
    }
    return MemoryDos::RunProgram(program, tail, namesake);
  }

 private:
  void Note(const char* what, std::string_view p) { ops.push_back({what, std::string(p)}); }
};

bool Mutates(const std::string& what) {
  return what == "create" || what == "mkdir" || what == "rmdir" || what == "delete" ||
         what == "rmtree" || what == "lock" || what == "run" || what == "operand";
}

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// A random directory path on drive letter: components of 1 to 8 letters
// until it is about `length` bytes long; no closing backslash.
std::string RandomDir(std::mt19937& rng, char letter, int length) {
  std::string dir = std::string(1, letter) + ":";
  while (static_cast<int>(dir.size()) < length) {
    int n = std::uniform_int_distribution<int>(1, 8)(rng);
    std::string part;
    for (int i = 0; i < n; ++i) part += static_cast<char>('A' + rng() % 26);
    dir += "\\" + part;
  }
  return dir;
}

std::string RandomName(std::mt19937& rng) {
  int n = std::uniform_int_distribution<int>(1, 8)(rng);
  std::string name;
  for (int i = 0; i < n; ++i) name += static_cast<char>('A' + rng() % 26);
  return name;
}

TEST(PathPropertyTest, NoOperationReceivesACutPath) {
  std::mt19937 rng(1701);
  int ended_early = 0, filed = 0;
  for (int round = 0; round < 400; ++round) {
    std::string source = RandomDir(rng, 'A', std::uniform_int_distribution<int>(3, 80)(rng));
    std::string dest = RandomDir(rng, 'D', std::uniform_int_distribution<int>(3, 75)(rng));
    std::string base = RandomDir(rng, 'C', std::uniform_int_distribution<int>(3, 80)(rng));
    bool archives = rng() % 2 == 0;
    std::string ext = archives ? ".LZH" : ".MAG";

    RecordingDos dos;
    dos.AddDrive('A');
    dos.AddDrive('D');
    dos.AddFile("C:\\PIXO\\PIXO.DEF", "*MAG=VIEW.EXE\r\n");
    dos.SetProgramPath("C:\\PIXO\\PIXO.EXE");
    dos.SetCurrentDir("C:\\");
    dos.SetEnv("PATH", "C:\\BIN;");
    dos.SetEnv("TMP", base);
    dos.AddDir(base);
    dos.AddFile(base + "\\$PIXO$\\LEFT.MAG", MagWithAuthor("LEFT"));
    dos.AddDir(dest);
    dos.AddDir(source);
    for (int i = 0; i < 2; ++i)
      dos.AddFile(source + "\\" + RandomName(rng) + ext, MagWithAuthor("TAMA"));
    dos.AddProgram("C:\\BIN\\LHA.EXE", [](MemoryDos& d, std::string_view tail) {
      // Unpacks one image into the directory its tail names last.
      std::string t(tail);
      std::string into = t.substr(t.rfind(' ') + 1);
      d.AddFile(into + "CAT.MAG", MagWithAuthor(std::string(8, 'K')));
    });
    dos.SetArgs({"-d" + dest, source + "\\*" + ext});
    auto rs = std::make_unique<RunState>(&dos);
    int status = RunToExit(*rs, [](RunState& r) {
      StartUp(r);
      SweepPattern(r);
      FinishRun(r);
    });
    std::string work_dir = base + "\\$pixo$";
    const std::string context = "-d" + dest + " " + source + "\\*" + ext + " TMP=" + base;

    if (status == 3) {
      // Refused at start-up: nothing was made, moved, run or cleaned.
      ++ended_early;
      for (const auto& op : dos.ops)
        EXPECT_FALSE(Mutates(op.what)) << op.what << " " << op.path << "\n" << context;
      EXPECT_TRUE(dos.Exists(base + "\\$PIXO$\\LEFT.MAG")) << context;
      EXPECT_NE(dos.StdErr().find("more than the "), std::string::npos) << context;
      continue;
    }
    // 1: an archive skipped, its work directory too long to be used.
    ASSERT_LE(status, kStatusNotDone) << dos.StdOut() << dos.StdErr() << context;
    ++filed;
    for (const auto& op : dos.ops) {
      const std::string& p = op.path;
      SCOPED_TRACE(op.what + " " + p + "\n" + context);
      EXPECT_LE(p.size(), op.what == "cd" ? 255u : 79u);
      if (StartsWith(p, "A:")) {
        EXPECT_TRUE(StartsWith(p, source + "\\"));
      } else if (StartsWith(p, "D:")) {
        EXPECT_TRUE(p == dest || StartsWith(p, dest + "\\"));
      } else if (StartsWith(p, base + "\\$pixo$")) {
        // The work directory, a member of it, or the lock beside it.
        EXPECT_TRUE(p == work_dir || StartsWith(p, work_dir + "\\") || p == work_dir + ".lck");
      } else if (StartsWith(p, "C:")) {
        // The base itself, or the program's own directories.
        EXPECT_TRUE(p == base || p == base + "\\" || StartsWith(p, "C:\\PIXO\\") ||
                    StartsWith(p, "C:\\BIN\\") || p == "C:\\");
      } else {
        // Names in the current directory: the image search and the name test.
        EXPECT_EQ(p.find('\\'), std::string::npos);
      }
    }
    // A work directory too long for its members is never used; otherwise
    // it is gone, with what the last run left in it.
    if (work_dir.size() > 66) {
      EXPECT_TRUE(dos.Exists(base + "\\$PIXO$\\LEFT.MAG")) << context;
    } else {
      EXPECT_FALSE(dos.Exists(work_dir)) << context;
    }
  }
  // The rounds reach both outcomes.
  EXPECT_GT(ended_early, 50);
  EXPECT_GT(filed, 50);
}

}  // namespace
}  // namespace pixo
