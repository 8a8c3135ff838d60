// pixo as it is installed: cmake --install of this build tree into a
// temporary prefix, the manual pages rendered by man, the installed pixo
// sorting archives with its own pixo.def and the archivers found along PATH,
// and the Debian package that cpack makes of the same.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
  o.timeout_ms = 60000;
  return Execute(program, o);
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

  TempDir tmp_;
  std::string cmake_;
  std::string install_log_;
};

TEST_F(InstallTest, PutsTheProgramsTheDefaultConfigAndTheManualPagesInPlace) {
  for (const char* program : {"pixo", "pixopath", "LHA.EXE", "PKUNZIP.EXE", "PIXOVIEW.EXE"}) {
    EXPECT_EQ(access((bin() + "/" + program).c_str(), X_OK), 0) << program;
  }
  EXPECT_EQ(ReadFile(bin() + "/pixo.def"),
            ReadFile(std::string(PIXO_SOURCE_DIR) + "/data/pixo.def"));
  for (const char* page : {"man1/pixo.1", "man1/pixopath.1", "man5/pixo.def.5"}) {
    EXPECT_TRUE(fs::exists(prefix() + "/share/man/" + page)) << page;
  }
  // Only what a user runs: no test programs or generators.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(bin())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"LHA.EXE", "PIXOVIEW.EXE", "PKUNZIP.EXE", "pixo",
                                             "pixo.def", "pixopath"}));
}

TEST_F(InstallTest, NeverWritesOverAPixoDefThatIsThere) {
  const std::string mine = "*MAG=MYVIEW.EXE\r\nTAMA,tama\r\n";
  tmp_.Write("usr/bin/pixo.def", mine);
  Install();
  EXPECT_EQ(ReadFile(bin() + "/pixo.def"), mine);
  EXPECT_NE(install_log_.find("Kept: "), std::string::npos) << install_log_;
}

TEST_F(InstallTest, ManualPagesRenderWithoutWarnings) {
  const std::string man = Which("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed (man-db)";
  for (const char* page : {"man1/pixo.1", "man1/pixopath.1", "man5/pixo.def.5"}) {
    RunResult r = RunTool(man, {"--warnings", "-l", prefix() + "/share/man/" + page},
                          {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}});
    EXPECT_EQ(r.status, 0) << page;
    EXPECT_EQ(r.err, "") << page;
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page;
    EXPECT_NE(r.out.find("SEE ALSO"), std::string::npos) << page;
  }
}

// The installed pixo, run by its path with only the installed bin and the
// system on PATH: it reads the pixo.def beside it and unpacks with the
// LHA.EXE beside it.
TEST_F(InstallTest, InstalledPixoSortsArchivesWithItsOwnConfigAndArchivers) {
  RunResult made = RunTool(BinPath("make-samples"), {tmp_.Path("pics/new")});
  ASSERT_EQ(made.status, 0) << made.err;
  tmp_.MakeDir("tmp");
  std::map<std::string, std::string> env = {
      {"PIXO_DRIVES", "C=" + tmp_.Path("pics")},
      {"PATH", bin() + ":" + kSystemPath},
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

// What scripts/demo shows: the whole sample collection, one run per
// pattern, sorted with the collection's own pixo.def by the installed tree.
TEST_F(InstallTest, SampleCollectionSortsIntoItsAuthorsAndGroups) {
  RunResult made = RunTool(BinPath("make-samples"), {tmp_.Path("pics/new"), bin() + "/pixo.def"});
  ASSERT_EQ(made.status, 0) << made.err;
  tmp_.MakeDir("tmp");
  std::map<std::string, std::string> env = {
      {"PIXO_DRIVES", "C=" + tmp_.Path("pics")},
      {"PATH", bin() + ":" + kSystemPath},
      {"TMPDIR", tmp_.Path("tmp")},
  };
  for (const char* pattern : {"*.MAG", "*.PI", "*.FAR", "*.LZH", "*.ZIP"}) {
    RunResult r = RunTool(bin() + "/pixo", {"-dC:\\SORTED", std::string("C:\\NEW\\") + pattern},
                          env, tmp_.Path("pics"));
    EXPECT_EQ(r.status, 0) << pattern << "\n" << r.out << r.err;
    EXPECT_EQ(r.out.find("stay at directory"), std::string::npos) << r.out;
  }
  std::vector<std::string> lines;
  for (const auto& entry : fs::recursive_directory_iterator(tmp_.Path("pics/SORTED"))) {
    if (entry.is_regular_file()) {
      lines.push_back(fs::relative(entry.path(), tmp_.Path("pics/SORTED")).string());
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

TEST(DebianPackageTest, HoldsTheInstalledFilesAndNamesItsDependencies) {
  const std::string cpack = Which("cpack");
  const std::string dpkg_deb = Which("dpkg-deb");
  if (cpack.empty() || dpkg_deb.empty() || Which("dpkg-shlibdeps").empty()) {
    GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is missing: no package test";
  }
  TempDir tmp;
  RunResult r =
      RunTool(cpack, {"-G", "DEB", "-B", tmp.Path(), "--config", BuildDir() + "/CPackConfig.cmake"},
              {}, BuildDir());
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  std::string deb;
  for (const auto& entry : fs::directory_iterator(tmp.Path())) {
    if (entry.path().extension() == ".deb") deb = entry.path().string();
  }
  ASSERT_FALSE(deb.empty()) << r.out;
  EXPECT_NE(fs::path(deb).filename().string().find("pixo_1.35.0"), std::string::npos) << deb;

  RunResult list = RunTool(dpkg_deb, {"-c", deb});
  ASSERT_EQ(list.status, 0) << list.err;
  for (const char* path :
       {"./usr/bin/pixo", "./usr/bin/pixo.def", "./usr/bin/pixopath", "./usr/bin/LHA.EXE",
        "./usr/bin/PKUNZIP.EXE", "./usr/bin/PIXOVIEW.EXE", "./usr/share/man/man1/pixo.1",
        "./usr/share/man/man1/pixopath.1", "./usr/share/man/man5/pixo.def.5"}) {
    EXPECT_NE(list.out.find(std::string(path) + "\n"), std::string::npos) << path << "\n"
                                                                          << list.out;
  }
  RunResult fields = RunTool(dpkg_deb, {"-f", deb, "Package", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: pixo\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libarchive"), std::string::npos) << fields.out;
  RunResult conffiles = RunTool(dpkg_deb, {"--ctrl-tarfile", deb});
  EXPECT_NE(conffiles.out.find("conffiles"), std::string::npos) << "pixo.def is no conffile";
}

}  // namespace
}  // namespace pixo::e2e
