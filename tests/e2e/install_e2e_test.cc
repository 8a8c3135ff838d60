// pixo as it is installed: cmake --install of this build tree into a
// temporary prefix (the programs in lib/pixo, links in bin, the default
// pixo.def in etc/pixo), the manual pages rendered by man, the installed
// pixo sorting archives with the archivers beside it, and the Debian
// package that cpack makes of the same, unpacked and run, and passed by
// lintian.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"

namespace pixo::e2e {
namespace {

namespace fs = std::filesystem;

const char kSystemPath[] = "/usr/local/bin:/usr/bin:/bin";

// The program of the system PATH; empty when it is not installed.
std::string Which(const std::string& name) {
  std::string dirs = kSystemPath;
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// The build tree this test belongs to: the parent of the bin directory.
std::string BuildDir() {
  return fs::path(BinPath("pixo")).parent_path().parent_path().string();
}

RunResult RunTool(const std::string& program, std::vector<std::string> args,
                  std::map<std::string, std::string> extra = {}, const std::string& cwd = {}) {
  RunOptions o;
  o.args = std::move(args);
  o.env = {{"PATH", kSystemPath}, {"LC_ALL", "C.UTF-8"}, {"HOME", "/nonexistent"}};
  for (auto& [k, v] : extra) o.env[k] = v;
  o.cwd = cwd;
  return Execute(program, o);
}

// The PATH of a user of an installed tree: its bin (the links) and the
// system. The archivers in lib/pixo are found because pixo searches its
// own directory first.
std::string InstalledPath(const std::string& bin) {
  return bin + ":" + kSystemPath;
}

// The sample collection of scripts/demo, sorted by the pixo of an
// installed tree with the collection's own pixo.def as the user's, one run
// per pattern, with the archivers installed beside pixo.
void ExpectTheSampleCollectionSorts(const TempDir& tmp, const std::string& bin) {
  tmp.MakeDir("config/pixo");
  RunResult made =
      RunTool(BinPath("make-samples"), {tmp.Path("pics/new"), tmp.Path("config/pixo/pixo.def")});
  ASSERT_EQ(made.status, 0) << made.err;
  tmp.MakeDir("tmp");
  std::map<std::string, std::string> env = {
      {"PIXO_DRIVES", "C=" + tmp.Path("pics")},
      {"PATH", InstalledPath(bin)},
      {"TMPDIR", tmp.Path("tmp")},
      {"XDG_CONFIG_HOME", tmp.Path("config")},
  };
  for (const char* pattern : {"*.MAG", "*.PI", "*.FAR", "*.LZH", "*.ZIP"}) {
    RunResult r = RunTool(bin + "/pixo", {"-dC:\\SORTED", std::string("C:\\NEW\\") + pattern}, env,
                          tmp.Path("pics"));
    EXPECT_EQ(r.status, 0) << pattern << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("stay at directory"), std::string::npos) << r.out;
  }
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(tmp.Path("pics/SORTED"))) {
    if (entry.is_regular_file()) {
      lines.push_back(fs::relative(entry.path(), tmp.Path("pics/SORTED")).string());
    }
  }
  std::sort(lines.begin(), lines.end());
  const std::string sakura = "\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89";  // さくら
  const std::string hanako = "\xe8\x8a\xb1\xe5\xad\x90";              // 花子
  const std::string futaro = "\xe9\xa2\xa8\xe5\xa4\xaa\xe9\x83\x8e";  // 風太郎
  std::vector<std::string> expected = {
      "CATS/CAT.MAG",         "CATS/KITTEN.LZH",     "CATS/MOON.FAR",        "CATS/NEKO.MAG",
      "Kuro/KURO.PI",         "TaroYama/YAMADA.MAG", "etc/BLANK.MAG",        "etc/DOODLE.ZIP",
      "etc/NOTAG.PI",         sakura + "/HARU.MAG",  sakura + "/SAKURA.LZH", hanako + "/HANA.PI",
      hanako + "/HANAKO.ZIP", futaro + "/WIND.FAR",
  };
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(lines, expected);
}

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string LinkTarget(const std::string& path) {
  std::error_code ec;
  return fs::read_symlink(path, ec).string();
}

class InstallTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cmake_ = Which("cmake");
    ASSERT_FALSE(cmake_.empty()) << "cmake is not installed";
    Install();
  }

  void Install() {
    RunResult r = RunTool(cmake_, {"--install", BuildDir(), "--prefix", prefix()});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    install_log_ = r.out;
  }

  std::string prefix() const { return tmp_.Path("usr"); }
  std::string bin() const { return tmp_.Path("usr/bin"); }
  std::string lib() const { return tmp_.Path("usr/lib/pixo"); }
  std::string def() const { return tmp_.Path("usr/etc/pixo/pixo.def"); }

  TempDir tmp_;
  std::string cmake_;
  std::string install_log_;
};

TEST_F(InstallTest, PutsTheProgramsTheDefaultConfigAndTheManualPagesInPlace) {
  // Only what a user runs, together; no test programs or generators.
  EXPECT_EQ(Names(lib()), (std::vector<std::string>{"LHA.EXE", "PIXOVIEW.EXE", "PKUNZIP.EXE",
                                                    "pixo", "pixo.def", "pixopath"}));
  for (const char* program : {"pixo", "pixopath", "LHA.EXE", "PKUNZIP.EXE", "PIXOVIEW.EXE"}) {
    EXPECT_EQ(access((lib() + "/" + program).c_str(), X_OK), 0) << program;
  }
  EXPECT_EQ(Names(bin()), (std::vector<std::string>{"pixo", "pixopath"}));
  EXPECT_EQ(LinkTarget(bin() + "/pixo"), "../lib/pixo/pixo");
  EXPECT_EQ(LinkTarget(bin() + "/pixopath"), "../lib/pixo/pixopath");
  EXPECT_EQ(ReadFile(def()), ReadFile(std::string(PIXO_SOURCE_DIR) + "/data/pixo.def"));
  EXPECT_EQ(LinkTarget(lib() + "/pixo.def"), "../../etc/pixo/pixo.def");
  for (const char* file :
       {"share/man/man1/pixo.1.gz", "share/man/man1/pixopath.1.gz", "share/man/man5/pixo.def.5.gz",
        "share/doc/pixo/copyright", "share/doc/pixo/changelog.gz"}) {
    EXPECT_TRUE(fs::exists(prefix() + "/" + file)) << file;
  }
}

// Neither the default pixo.def of an earlier install nor a file of the
// user's own beside the programs is written over.
TEST_F(InstallTest, NeverWritesOverAPixoDefThatIsThere) {
  const std::string mine = "*MAG=MYVIEW.EXE\r\nTAMA,tama\r\n";
  tmp_.Write("usr/etc/pixo/pixo.def", mine);
  Install();
  EXPECT_EQ(ReadFile(def()), mine);
  EXPECT_NE(install_log_.find("Kept: " + def()), std::string::npos) << install_log_;

  const std::string beside = "*MAG=OTHER.EXE\r\n";
  fs::remove(lib() + "/pixo.def");
  tmp_.Write("usr/lib/pixo/pixo.def", beside);
  Install();
  EXPECT_EQ(ReadFile(lib() + "/pixo.def"), beside);
  EXPECT_EQ(ReadFile(def()), mine);
}

TEST_F(InstallTest, ManualPagesRenderWithoutWarnings) {
  const std::string man = Which("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed (man-db)";
  for (const char* page : {"man1/pixo.1.gz", "man1/pixopath.1.gz", "man5/pixo.def.5.gz"}) {
    RunResult r = RunTool(man, {"--warnings", "-l", prefix() + "/share/man/" + page},
                          {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}});
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
    EXPECT_NE(r.out.find("SEE ALSO"), std::string::npos) << page;
  }
}

// The installed pixo, run through its link in bin: it reads the default
// pixo.def through the link beside it and unpacks with the LHA.EXE beside
// it.
TEST_F(InstallTest, InstalledPixoSortsArchivesWithItsOwnConfigAndArchivers) {
  RunResult made = RunTool(BinPath("make-samples"), {tmp_.Path("pics/new")});
  ASSERT_EQ(made.status, 0) << made.err;
  tmp_.MakeDir("tmp");
  std::map<std::string, std::string> env = {
      {"PIXO_DRIVES", "C=" + tmp_.Path("pics")},
      {"PATH", InstalledPath(bin())},
      {"TMPDIR", tmp_.Path("tmp")},
  };
  RunResult r =
      RunTool(bin() + "/pixo", {"-dC:\\SORTED", "C:\\NEW\\*.LZH"}, env, tmp_.Path("pics"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The default pixo.def has no author groups: tama keeps its own name.
  EXPECT_EQ(ListTree(tmp_.Path("pics/SORTED")),
            "d 755 tama/\n"
            "f 644 287 tama/KITTEN.LZH\n"
            "d 755 \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89/\n"  // さくら
            "f 644 483 \xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89/SAKURA.LZH\n");
  EXPECT_FALSE(tmp_.Exists("tmp/$pixo$")) << "the work directory is left behind";
}

TEST_F(InstallTest, SampleCollectionSortsIntoItsAuthorsAndGroups) {
  ExpectTheSampleCollectionSorts(tmp_, bin());
}

// The Debian package of this build tree, made once into tests/package of
// the build tree by DebianPackageTest.IsMadeFromThisTree (cpack alone takes
// seconds) and read by the other cases: ctest runs that one first, as the
// set-up of a fixture they need (tests/CMakeLists.txt).
std::string PackageDir() {
  return BuildDir() + "/tests/package";
}

// The .deb in PackageDir(), empty when there is none.
std::string PackageIn(const std::string& dir) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".deb") return entry.path().string();
  }
  return "";
}

class DebianPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    cpack_ = Which("cpack");
    dpkg_deb_ = Which("dpkg-deb");
    if (cpack_.empty() || dpkg_deb_.empty() || Which("dpkg-shlibdeps").empty()) {
      GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is missing: no package test";
    }
  }

  // Makes the package anew; returns its path.
  std::string Make() {
    PackageLock lock;
    return MakeLocked();
  }

  // The package IsMadeFromThisTree made; made here when there is none or
  // it is older than this build's pixo (a case run alone, not by ctest).
  std::string Package() {
    PackageLock lock;
    std::string deb = PackageIn(PackageDir());
    std::error_code ec;
    if (deb.empty() || fs::last_write_time(deb, ec) < fs::last_write_time(BinPath("pixo"), ec)) {
      deb = MakeLocked();
    }
    return deb;
  }

 private:
  // Held while the package is looked at or made, so that cases run at
  // once without the fixture (by hand) never make it over each other.
  class PackageLock {
   public:
    PackageLock()
        : fd_(open((PackageDir() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
      if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~PackageLock() {
      if (fd_ >= 0) close(fd_);
    }
    PackageLock(const PackageLock&) = delete;
    PackageLock& operator=(const PackageLock&) = delete;

   private:
    int fd_;
  };

  std::string MakeLocked() {
    std::error_code ec;
    fs::remove_all(PackageDir(), ec);
    RunResult r = RunTool(
        cpack_, {"-G", "DEB", "-B", PackageDir(), "--config", BuildDir() + "/CPackConfig.cmake"},
        {}, BuildDir());
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string deb = PackageIn(PackageDir());
    EXPECT_FALSE(deb.empty()) << r.out;
    return deb;
  }

 protected:
  std::string cpack_;
  std::string dpkg_deb_;
};

TEST_F(DebianPackageTest, IsMadeFromThisTree) {
  std::string deb = Make();
  EXPECT_NE(fs::path(deb).filename().string().find("pixo_1.35.0"), std::string::npos) << deb;
}

// Its files where the install puts them for the prefix /usr, pixo.def a
// conffile in /etc, the dependencies named.
TEST_F(DebianPackageTest, HoldsTheInstalledFilesAndNamesItsDependencies) {
  const std::string deb = Package();
  ASSERT_FALSE(deb.empty());
  RunResult list = RunTool(dpkg_deb_, {"-c", deb});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* path :
       {"./usr/lib/pixo/pixo\n", "./usr/lib/pixo/pixopath\n", "./usr/lib/pixo/LHA.EXE\n",
        "./usr/lib/pixo/PKUNZIP.EXE\n", "./usr/lib/pixo/PIXOVIEW.EXE\n",
        "./usr/lib/pixo/pixo.def -> /etc/pixo/pixo.def\n", "./usr/bin/pixo -> ../lib/pixo/pixo\n",
        "./usr/bin/pixopath -> ../lib/pixo/pixopath\n", "./etc/pixo/pixo.def\n",
        "./usr/share/man/man1/pixo.1.gz\n", "./usr/share/man/man5/pixo.def.5.gz\n",
        "./usr/share/doc/pixo/copyright\n", "./usr/share/doc/pixo/changelog.gz\n"}) {
    EXPECT_NE(list.out.find(path), std::string::npos) << path << list.out;
  }
  RunResult fields = RunTool(dpkg_deb_, {"-f", deb, "Package", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: pixo\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libarchive"), std::string::npos) << fields.out;
  TempDir tmp;
  RunResult control = RunTool(dpkg_deb_, {"-e", deb, tmp.Path("control")});
  ASSERT_EQ(control.status, 0) << control.err;
  EXPECT_EQ(ReadFile(tmp.Path("control/conffiles")), "/etc/pixo/pixo.def\n");
}

TEST_F(DebianPackageTest, PassesLintian) {
  const std::string lintian = Which("lintian");
  if (lintian.empty()) {
    // CI installs it (scripts/install-deps); elsewhere it is optional.
    EXPECT_EQ(std::getenv("CI"), nullptr) << "lintian is not installed";
    GTEST_SKIP() << "lintian is not installed";
  }
  const std::string deb = Package();
  ASSERT_FALSE(deb.empty());
  RunResult lint = RunTool(lintian, {"--allow-root", deb});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "");
}

TEST_F(DebianPackageTest, UnpackedSortsTheSampleCollection) {
  const std::string deb = Package();
  ASSERT_FALSE(deb.empty());
  TempDir tmp;
  RunResult unpacked = RunTool(dpkg_deb_, {"-x", deb, tmp.Path("root")});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  ExpectTheSampleCollectionSorts(tmp, tmp.Path("root/usr/bin"));
}

}  // namespace
}  // namespace pixo::e2e
