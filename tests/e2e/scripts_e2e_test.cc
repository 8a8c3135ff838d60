// The set-up scripts as a new user and CI run them: scripts/install-deps
// installs only what is missing and waits for a package manager that
// another program holds, and scripts/test ends with one line that says
// how it went. The package manager is the real apt-get, on a private
// configuration (APT_CONFIG) with no package source, whose locks the test
// holds itself; what is installed is told by a dpkg-query of the test's.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "harness.h"

namespace pixo::e2e {
namespace {

const std::string kScripts = std::string(PIXO_SOURCE_DIR) + "/scripts/";

void WriteProgram(const TempDir& tmp, const std::string& rel, const std::string& text) {
  chmod(tmp.Write(rel, text).c_str(), 0755);
}

std::string LastLine(const std::string& text) {
  std::string trimmed = text;
  while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
  return trimmed.substr(trimmed.rfind('\n') + 1);
}

// A machine for install-deps: stubs/dpkg-query says that every package
// but those of $MISSING is installed; apt-get is the real one on the
// private configuration of apt/ (its locks there, no package source), or,
// with UseLoggingAptGet, a stub that notes its arguments in apt-get.log.
class InstallDepsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (access("/usr/bin/apt-get", X_OK) != 0) GTEST_SKIP() << "no apt-get: not a Debian machine";
    WriteProgram(tmp_, "stubs/dpkg-query",
                 "#!/bin/sh\n"
                 "for name; do :; done\n"
                 "case \" $MISSING \" in *\" $name \"*) exit 1 ;; esac\n"
                 "printf 'install ok installed'\n");
    for (const char* dir : {"apt/lists/partial", "apt/cache/archives/partial", "apt/dpkg",
                            "apt/parts", "apt/sources.list.d"}) {
      tmp_.MakeDir(dir);
    }
    tmp_.Write("apt/dpkg/status", "");
    tmp_.Write("apt/sources.list", "");
    std::string conf;
    for (const auto& [option, rel] : std::vector<std::pair<std::string, std::string>>{
             {"Dir::State::Lists", "lists"},
             {"Dir::State::status", "dpkg/status"},
             {"Dir::Cache", "cache"},
             {"Dir::Etc::sourcelist", "sources.list"},
             {"Dir::Etc::sourceparts", "sources.list.d"},
             {"Dir::Etc::parts", "parts"}}) {
      conf += option + " \"" + tmp_.Path("apt/" + rel) + "\";\n";
    }
    tmp_.Write("apt/apt.conf", conf);
    // Not root, install-deps asks sudo; here sudo only runs the command.
    WriteProgram(tmp_, "stubs/sudo", "#!/bin/sh\nexec \"$@\"\n");
  }

  void UseLoggingAptGet() {
    WriteProgram(tmp_, "stubs/apt-get",
                 "#!/bin/sh\necho \"$*\" >>" + tmp_.Path("apt-get.log") + "\n");
  }

  RunOptions Options(const std::string& missing, std::map<std::string, std::string> extra = {}) {
    RunOptions o;
    o.args = {kScripts + "install-deps", "tree", "zip", "pixo-no-such-package"};
    o.env = {{"PATH", tmp_.Path("stubs") + ":/usr/bin:/bin"},
             {"APT_CONFIG", tmp_.Path("apt/apt.conf")},
             {"MISSING", missing}};
    for (auto& [k, v] : extra) o.env[k] = v;
    return o;
  }

  // Holds the lock of rel in apt/ as apt and dpkg take theirs (fcntl),
  // until ReleaseLock.
  void HoldLock(const std::string& rel) {
    lock_fd_ = open(tmp_.Path("apt/" + rel).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0640);
    ASSERT_GE(lock_fd_, 0);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(lock_fd_, F_SETLK, &lock), 0);
  }
  void ReleaseLock() {
    if (lock_fd_ >= 0) close(lock_fd_);
    lock_fd_ = -1;
  }
  void TearDown() override { ReleaseLock(); }

  TempDir tmp_;
  int lock_fd_ = -1;
};

TEST_F(InstallDepsTest, InstallsOnlyWhatIsMissingAndSaysWhat) {
  UseLoggingAptGet();
  struct Case {
    std::string missing;
    std::string out;
    std::string apt_calls;
  };
  const Case cases[] = {
      {"", "install-deps: the 3 packages are installed\n", ""},
      {"zip",
       "install-deps: installing zip\n"
       "install-deps: installed zip\n",
       "update -qq\ninstall -y -qq --no-install-recommends zip\n"},
  };
  for (const Case& c : cases) {
    std::remove(tmp_.Path("apt-get.log").c_str());
    RunResult r = Execute("/bin/bash", Options(c.missing));
    EXPECT_EQ(r.status, 0) << c.missing << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.missing;
    EXPECT_EQ(tmp_.Read("apt-get.log"), c.apt_calls) << c.missing;
  }
}

// apt-get's own complaint, at once: nothing to wait for.
TEST_F(InstallDepsTest, PassesOnAFailureOfThePackageManagerAtOnce) {
  RunResult r = Execute("/bin/bash", Options("pixo-no-such-package"));
  EXPECT_EQ(r.status, 100);
  EXPECT_EQ(r.out, "install-deps: installing pixo-no-such-package\n");
  EXPECT_NE(r.err.find("E: Unable to locate package pixo-no-such-package"), std::string::npos)
      << r.err;
}

// The lock of the package lists (apt-get update) and the one of dpkg
// (apt-get install): held by another program, install-deps says so, waits,
// and goes on once it is free.
TEST_F(InstallDepsTest, WaitsForAPackageManagerThatAnotherProgramHolds) {
  for (const char* lock : {"lists/lock", "dpkg/lock-frontend"}) {
    HoldLock(lock);
    const std::string out = tmp_.Path("out"), err = tmp_.Path("err");
    const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_t pid =
        test_support::StartProgram("/bin/bash", Options("pixo-no-such-package"), out_fd, err_fd);
    close(out_fd);
    close(err_fd);
    for (int i = 0; i < 200 && ReadFile(out).find("waiting") == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_NE(ReadFile(out).find("install-deps: another program is using the package manager; "
                                 "waiting for it (at most 300 seconds): E: "),
              std::string::npos)
        << lock << "\n"
        << ReadFile(out) << ReadFile(err);
    EXPECT_NE(ReadFile(out).find(tmp_.Path("apt/" + std::string(lock))), std::string::npos)
        << ReadFile(out);
    EXPECT_FALSE(test_support::ProgramEnded(pid)) << lock;
    ReleaseLock();
    // Free again, apt-get goes on to the end: here, that it knows no such
    // package.
    EXPECT_EQ(test_support::WaitProgram(pid), 100) << lock;
    EXPECT_NE(ReadFile(err).find("E: Unable to locate package"), std::string::npos)
        << lock << "\n"
        << ReadFile(err);
  }
}

TEST_F(InstallDepsTest, GivesUpAfterTheWaitItWasGiven) {
  HoldLock("lists/lock");
  RunResult r = Execute("/bin/bash", Options("zip", {{"PIXO_DEPS_WAIT", "1"}}));
  EXPECT_EQ(r.status, 100);
  EXPECT_NE(r.out.find("waiting for it (at most 1 seconds)"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("E: Could not get lock " + tmp_.Path("apt/lists/lock")), std::string::npos)
      << r.err;
  EXPECT_EQ(LastLine(r.err),
            "install-deps: the package manager is still in use after 1 seconds; try again when it "
            "is free (PIXO_DEPS_WAIT=SECONDS waits longer)");
}

// scripts/test in a tree of its own whose steps are stubs: cmake, ctest
// and the check and fuzz scripts end with the status asked of them.
TEST(TestScriptTest, EndsWithOneLineThatSaysHowItWentAndHowLongItTook) {
  struct Case {
    std::string failing;  // the stub that fails, with status 3
    int status;
    std::string last_line;  // a regular expression
  };
  const Case cases[] = {
      {"", 0, "scripts/test: passed in 0 min [0-9]+ s"},
      {"check-format", 3,
       "scripts/test: FAILED in the format check \\(status 3\\) after 0 min [0-9]+ s"},
      {"cmake", 3, "scripts/test: FAILED in the build \\(status 3\\) after 0 min [0-9]+ s"},
      {"ctest", 3, "scripts/test: FAILED in the tests \\(status 3\\) after 0 min [0-9]+ s"},
      {"run", 3, "scripts/test: FAILED in the fuzz targets \\(status 3\\) after 0 min [0-9]+ s"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    tmp.Write("scripts/test", ReadFile(kScripts + "test"));
    auto stub = [&](const std::string& rel) {
      const std::string name = rel.substr(rel.rfind('/') + 1);
      WriteProgram(
          tmp, rel,
          "#!/bin/sh\necho " + name + " ran\nexit " + (name == c.failing ? "3" : "0") + "\n");
    };
    for (const char* rel : {"scripts/check-format", "fuzz/run", "bin/cmake", "bin/ctest"})
      stub(rel);
    tmp.Write("scripts/check-layers", "import sys\nsys.exit(0)\n");
    RunOptions o;
    o.args = {tmp.Path("scripts/test")};
    o.env = {{"PATH", tmp.Path("bin") + ":/usr/bin:/bin"}};
    RunResult r = Execute("/bin/bash", o);
    EXPECT_EQ(r.status, c.status) << c.failing << "\n" << r.out << r.err;
    EXPECT_TRUE(std::regex_match(LastLine(r.out), std::regex(c.last_line)))
        << c.failing << ": " << LastLine(r.out);
  }
}

}  // namespace
}  // namespace pixo::e2e
