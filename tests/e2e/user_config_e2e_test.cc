// Which pixo.def a run reads: the user's own under $XDG_CONFIG_HOME/pixo
// (or ~/.config/pixo) when it is there, else the one beside the program.
// Each candidate holds a different author group for the same author, so
// the directory an image is filed into tells which file was read.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "harness.h"
#include "support/image_files.h"

namespace pixo::e2e {
namespace {

using test_support::MagWithAuthor;

struct Case {
  const char* what;
  std::map<std::string, std::string> env;  // "@" stands for the temporary directory
  std::vector<std::string> defs;           // pixo.def files written, relative paths
  std::string filed_as;                    // the relative path of the copy, "" for none
};

std::string Expand(const std::string& value, const std::string& root) {
  return value.starts_with("@") ? root + value.substr(1) : value;
}

// The group line of each place: the author tama becomes its directory.
std::string DefFor(const std::string& rel) {
  std::string group = rel.starts_with("prog/")  ? "BESIDE"
                      : rel.starts_with("xdg/") ? "XDG"
                                                : "HOMECFG";
  return "*MAG=VIEW.EXE\r\n" + group + ",tama\r\n";
}

TEST(UserConfigE2eTest, TheUsersPixoDefComesBeforeTheOneBesideTheProgram) {
  const Case cases[] = {
      {"XDG_CONFIG_HOME holds one",
       {{"XDG_CONFIG_HOME", "@/xdg"}, {"HOME", "@/home"}},
       {"xdg/pixo/pixo.def", "home/.config/pixo/pixo.def", "prog/pixo.def"},
       "SORTED/XDG/CAT.MAG"},
      {"only HOME holds one",
       {{"HOME", "@/home"}},
       {"home/.config/pixo/pixo.def", "prog/pixo.def"},
       "SORTED/HOMECFG/CAT.MAG"},
      {"XDG_CONFIG_HOME without one: not HOME's either",
       {{"XDG_CONFIG_HOME", "@/xdg"}, {"HOME", "@/home"}},
       {"home/.config/pixo/pixo.def", "prog/pixo.def"},
       "SORTED/BESIDE/CAT.MAG"},
      {"a relative XDG_CONFIG_HOME is ignored",
       {{"XDG_CONFIG_HOME", "xdg"}, {"HOME", "@/home"}},
       {"work/xdg/pixo/pixo.def", "home/.config/pixo/pixo.def", "prog/pixo.def"},
       "SORTED/HOMECFG/CAT.MAG"},
      {"no user file at all", {{"HOME", "@/home"}}, {"prog/pixo.def"}, "SORTED/BESIDE/CAT.MAG"},
      {"neither HOME nor XDG_CONFIG_HOME", {}, {"prog/pixo.def"}, "SORTED/BESIDE/CAT.MAG"},
  };
  for (const Case& c : cases) {
    TempDir tmp;
    std::string program = InstallProgram("pixo", tmp.Path("prog"));
    tmp.Write("work/CAT.MAG", MagWithAuthor("tama"));
    tmp.MakeDir("home");
    tmp.MakeDir("tmp");
    for (const std::string& def : c.defs) tmp.Write(def, DefFor(def));
    std::map<std::string, std::string> extra = {{"TMP", "C:\\TMP"}};
    for (const auto& [name, value] : c.env) extra[name] = Expand(value, tmp.Path());
    RunOptions o;
    o.args = {"-dC:\\SORTED", "C:\\WORK\\CAT.MAG"};
    o.env = BaseEnv("C=" + tmp.Path(), extra);
    o.cwd = tmp.Path("work");
    RunResult r = Execute(program, o);
    EXPECT_EQ(r.status, 0) << c.what << "\n" << r.out << r.err;
    EXPECT_TRUE(tmp.Exists(c.filed_as)) << c.what << "\n" << r.out << r.err;
  }
}

// --version names the file in use, by its DOS and its host path.
TEST(UserConfigE2eTest, VersionNamesThePixoDefInUse) {
  for (bool own : {true, false}) {
    TempDir tmp;
    std::string program = InstallProgram("pixo", tmp.Path("prog"));
    tmp.Write("prog/pixo.def", DefFor("prog/pixo.def"));
    if (own) tmp.Write("xdg/pixo/pixo.def", DefFor("xdg/pixo/pixo.def"));
    RunOptions o;
    o.args = {"--version"};
    o.env = BaseEnv("C=" + tmp.Path(), {{"XDG_CONFIG_HOME", tmp.Path("xdg")}});
    o.cwd = tmp.Path();
    RunResult r = Execute(program, o);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expected =
        own ? "pixo.def: C:\\XDG\\PIXO\\pixo.def (" + tmp.Path("xdg/pixo/pixo.def") + ")\n"
            : "pixo.def: C:\\PROG\\pixo.def (" + tmp.Path("prog/pixo.def") + ")\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
  }
}

// A user's pixo.def outside every drive (Z: mapped elsewhere) cannot be
// read; it is reported as missing, with a diagnostic that names it.
TEST(UserConfigE2eTest, AUserPixoDefOnNoDriveIsNamed) {
  TempDir tmp;
  std::string program = InstallProgram("pixo", tmp.Path("c/prog"));
  tmp.Write("c/prog/pixo.def", DefFor("prog/pixo.def"));
  std::string def = tmp.Write("xdg/pixo/pixo.def", DefFor("xdg/pixo/pixo.def"));
  tmp.Write("c/work/CAT.MAG", MagWithAuthor("tama"));
  tmp.MakeDir("z");
  RunOptions o;
  o.args = {"-dC:\\SORTED", "C:\\WORK\\CAT.MAG"};
  o.env = BaseEnv("C=" + tmp.Path("c") + ";Z=" + tmp.Path("z"),
                  {{"XDG_CONFIG_HOME", tmp.Path("xdg")}, {"TMP", "C:\\WORK"}});
  o.cwd = tmp.Path("c/work");
  RunResult r = Execute(program, o);
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.out.rfind("pixo.def\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1.\n", 0), 0u)
      << r.out;
  EXPECT_NE(r.err.find("pixo: " + def + " is the pixo.def in use, but no drive"), std::string::npos)
      << r.err;
}

// A user's pixo.def that cannot be read as one is reported as missing, as
// the one beside the program would be, rather than passed over for it.
TEST(UserConfigE2eTest, AUserPixoDefThatIsNoFileIsReportedNotPassedOver) {
  TempDir tmp;
  std::string program = InstallProgram("pixo", tmp.Path("prog"));
  tmp.Write("prog/pixo.def", DefFor("prog/pixo.def"));
  tmp.MakeDir("xdg/pixo/pixo.def");
  tmp.Write("work/CAT.MAG", MagWithAuthor("tama"));
  RunOptions o;
  o.args = {"-dC:\\SORTED", "C:\\WORK\\CAT.MAG"};
  o.env = BaseEnv("C=" + tmp.Path(), {{"XDG_CONFIG_HOME", tmp.Path("xdg")}, {"TMP", "C:\\WORK"}});
  o.cwd = tmp.Path("work");
  RunResult r = Execute(program, o);
  EXPECT_EQ(r.status, 78);
  EXPECT_EQ(r.out.rfind("pixo.def\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1.\n", 0), 0u)
      << r.out;
  EXPECT_FALSE(tmp.Exists("SORTED"));
}

}  // namespace
}  // namespace pixo::e2e
