// pixo as it is installed: cmake --install of this build tree into a
// temporary prefix (the programs in lib/pixo, each a command through its
// link in bin, the default pixo.def in etc/pixo), the manual pages found by
// man under the commands' names, the installed pixo sorting archives with
// the archivers beside it, every example of the README run on the installed
// commands, and the Debian package that cpack makes of the same (once, by
// the ctest test pixo_package), unpacked and run, and passed by lintian.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "harness.h"
#include "readme_examples.h"

namespace pixo::e2e {
namespace {

namespace fs = std::filesystem;

const char kSystemPath[] = "/usr/local/bin:/usr/bin:/bin";

// The commands an install puts into bin, and the programs of lib/pixo
// they are links to.
const std::vector<std::pair<std::string, std::string>> kCommands = {
    {"pixo", "pixo"},
    {"pixopath", "pixopath"},
    {"pixoview", "PIXOVIEW.EXE"},
    {"PIXOVIEW.EXE", "PIXOVIEW.EXE"},
    {"LHA.EXE", "LHA.EXE"},
    {"PKUNZIP.EXE", "PKUNZIP.EXE"},
};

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

// A directory that holds the build tree's make-samples alone: the README's
// sheet example makes its pictures with it, and nothing else of the build
// tree may stand in for an installed command.
std::string BuildTools() {
  const std::string dir = BuildDir() + "/tests/readme-tools";
  std::error_code ec;
  fs::create_directories(dir, ec);
  fs::create_symlink(BinPath("make-samples"), dir + "/make-samples", ec);  // there already
  return dir;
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
  // Every program is a command, through a link that survives a move of
  // the tree.
  EXPECT_EQ(Names(bin()), (std::vector<std::string>{"LHA.EXE", "PIXOVIEW.EXE", "PKUNZIP.EXE",
                                                    "pixo", "pixopath", "pixoview"}));
  for (const auto& [command, program] : kCommands) {
    EXPECT_EQ(LinkTarget(bin() + "/" + command), "../lib/pixo/" + program) << command;
  }
  EXPECT_EQ(ReadFile(def()), ReadFile(std::string(PIXO_SOURCE_DIR) + "/data/pixo.def"));
  EXPECT_EQ(LinkTarget(lib() + "/pixo.def"), "../../etc/pixo/pixo.def");
  for (const char* file : {"share/doc/pixo/copyright", "share/doc/pixo/changelog.gz"}) {
    EXPECT_TRUE(fs::exists(prefix() + "/" + file)) << file;
  }
}

// Each command answers --help when it is run by its name along PATH, as a
// user types it after the install.
TEST_F(InstallTest, EveryCommandRunsByItsNameAlongPath) {
  for (const auto& [command, program] : kCommands) {
    RunResult r = RunTool("/bin/sh", {"-c", command + " --help"}, {{"PATH", InstalledPath(bin())}});
    EXPECT_EQ(r.status, 0) << command << "\n" << r.err;
    EXPECT_NE(r.out.find(program), std::string::npos) << command << "\n" << r.out;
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

// man finds a page under the name of every command and of pixo.def, and
// renders it without a warning.
TEST_F(InstallTest, ManualPagesAreFoundByTheCommandsNamesAndRenderWithoutWarnings) {
  const std::string man = Which("man");
  if (man.empty()) GTEST_SKIP() << "man is not installed (man-db)";
  std::vector<std::vector<std::string>> pages = {{"5", "pixo.def"}};
  for (const auto& [command, program] : kCommands) pages.push_back({"1", command});
  for (const std::vector<std::string>& page : pages) {
    RunResult r = RunTool(man, {"--warnings", "-M", prefix() + "/share/man", page[0], page[1]},
                          {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}});
    EXPECT_EQ(r.status, 0) << page[1] << "\n" << r.err;
    EXPECT_EQ(r.err, "") << page[1];
    EXPECT_NE(r.out.find("NAME"), std::string::npos) << page[1];
    EXPECT_NE(r.out.find("SEE ALSO"), std::string::npos) << page[1];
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

// Every example of the README prints what the README shows when the
// commands are those of the installed tree.
class InstalledReadmeTest : public InstallTest,
                            public ::testing::WithParamInterface<ReadmeExample> {};

TEST_P(InstalledReadmeTest, PrintsWhatTheReadmeShows) {
  const ReadmeExample& e = GetParam();
  EXPECT_EQ(RunExample(e, bin(), BuildTools()), Normalized(e.expected))
      << "README.md line " << e.line << ":\n"
      << e.script;
}

INSTANTIATE_TEST_SUITE_P(Installed, InstalledReadmeTest, ::testing::ValuesIn(ReadmeExamples()),
                         [](const ::testing::TestParamInfo<ReadmeExample>& info) {
                           return ExampleName(info.param);
                         });

// The package the ctest test pixo_package made of this build tree; empty
// when the tools to make one are missing, and the test is skipped then.
std::string TestPackage() {
  if (Which("cpack").empty() || Which("dpkg-deb").empty() || Which("dpkg-shlibdeps").empty()) {
    return "";
  }
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(PIXO_TEST_PACKAGE_DIR, ec)) {
    if (entry.path().extension() == ".deb") return entry.path().string();
  }
  ADD_FAILURE() << "no package in " << PIXO_TEST_PACKAGE_DIR
                << ": the ctest test pixo_package makes it (run this test through ctest)";
  return "";
}

// The package unpacked into root as dpkg installs it: the files of the
// package, with the link beside the programs leading to the root's
// /etc/pixo/pixo.def, the conffile that dpkg puts in /etc.
void Unpack(const std::string& deb, const std::string& root) {
  RunResult unpacked = RunTool(Which("dpkg-deb"), {"-x", deb, root});
  ASSERT_EQ(unpacked.status, 0) << unpacked.err;
  const std::string beside = root + "/usr/lib/pixo/pixo.def";
  ASSERT_EQ(LinkTarget(beside), "/etc/pixo/pixo.def");
  fs::remove(beside);
  fs::create_symlink(root + "/etc/pixo/pixo.def", beside);
}

// The package as built from this tree, read by three cases of their own
// (lintian alone takes seconds).
class DebianPackageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    deb_ = TestPackage();
    if (deb_.empty()) GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is missing";
    dpkg_deb_ = Which("dpkg-deb");
  }

  std::string deb_;
  std::string dpkg_deb_;
};

// Its files where the install puts them for the prefix /usr, pixo.def a
// conffile in /etc, the dependencies named.
TEST_F(DebianPackageTest, HoldsTheInstalledFilesAndNamesItsDependencies) {
  EXPECT_NE(fs::path(deb_).filename().string().find("pixo_1.35.0"), std::string::npos) << deb_;
  RunResult list = RunTool(dpkg_deb_, {"-c", deb_});
  ASSERT_EQ(list.status, 0) << list.err;
  std::vector<std::string> paths = {"./usr/lib/pixo/pixo.def -> /etc/pixo/pixo.def\n",
                                    "./etc/pixo/pixo.def\n",
                                    "./usr/share/man/man1/pixo.1.gz\n",
                                    "./usr/share/man/man1/pixopath.1.gz\n",
                                    "./usr/share/man/man1/PIXOVIEW.EXE.1.gz\n",
                                    "./usr/share/man/man1/pixoview.1.gz -> PIXOVIEW.EXE.1.gz\n",
                                    "./usr/share/man/man1/LHA.EXE.1.gz\n",
                                    "./usr/share/man/man1/PKUNZIP.EXE.1.gz\n",
                                    "./usr/share/man/man5/pixo.def.5.gz\n",
                                    "./usr/share/doc/pixo/copyright\n",
                                    "./usr/share/doc/pixo/changelog.gz\n"};
  for (const auto& [command, program] : kCommands) {
    paths.push_back("./usr/lib/pixo/" + program + "\n");
    paths.push_back("./usr/bin/" + command + " -> ../lib/pixo/" + program + "\n");
  }
  for (const std::string& path : paths) {
    EXPECT_NE(list.out.find(path), std::string::npos) << path << list.out;
  }
  RunResult fields = RunTool(dpkg_deb_, {"-f", deb_, "Package", "Depends"});
  ASSERT_EQ(fields.status, 0) << fields.err;
  EXPECT_NE(fields.out.find("Package: pixo\n"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libc6"), std::string::npos) << fields.out;
  EXPECT_NE(fields.out.find("libarchive"), std::string::npos) << fields.out;
  TempDir tmp;
  RunResult control = RunTool(dpkg_deb_, {"-e", deb_, tmp.Path("control")});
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
  RunResult lint = RunTool(lintian, {"--allow-root", deb_});
  EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
  EXPECT_EQ(lint.out + lint.err, "");
}

TEST_F(DebianPackageTest, UnpackedSortsTheSampleCollection) {
  TempDir tmp;
  Unpack(deb_, tmp.Path("root"));
  ExpectTheSampleCollectionSorts(tmp, tmp.Path("root/usr/bin"));
}

// Every example of the README prints what the README shows when the
// commands are those of the installed package.
class DebianPackageReadmeTest : public ::testing::TestWithParam<ReadmeExample> {};

TEST_P(DebianPackageReadmeTest, PrintsWhatTheReadmeShows) {
  const std::string deb = TestPackage();
  if (deb.empty()) GTEST_SKIP() << "cpack, dpkg-deb or dpkg-shlibdeps (dpkg-dev) is missing";
  TempDir tmp;
  Unpack(deb, tmp.Path("root"));
  const ReadmeExample& e = GetParam();
  EXPECT_EQ(RunExample(e, tmp.Path("root/usr/bin"), BuildTools()), Normalized(e.expected))
      << "README.md line " << e.line << ":\n"
      << e.script;
}

INSTANTIATE_TEST_SUITE_P(Package, DebianPackageReadmeTest, ::testing::ValuesIn(ReadmeExamples()),
                         [](const ::testing::TestParamInfo<ReadmeExample>& info) {
                           return ExampleName(info.param);
                         });

}  // namespace
}  // namespace pixo::e2e
