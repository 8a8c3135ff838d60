// The examples of README.md, run as written. An example is a ```sh block
// followed directly (blank lines aside) by a ```text block holding what it
// prints; each runs in bash in a fresh directory, with the programs of
// <build>/bin first on PATH, and its standard output and error together
// must equal the text block, trailing blanks of each line aside and the
// directory it ran in shown as $PWD.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace pixo::e2e {
namespace {

struct Example {
  int line = 0;  // of the ```sh fence, 1-based
  std::string script;
  std::string expected;
};

// Test names and failures name an example by its place in README.md.
void PrintTo(const Example& e, std::ostream* os) {
  *os << "README.md line " << e.line;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The fenced block that opens at lines[*i]; *i ends on its closing fence.
std::string Block(const std::vector<std::string>& lines, size_t* i) {
  std::string body;
  for (++*i; *i < lines.size() && lines[*i] != "```"; ++*i) body += lines[*i] + "\n";
  return body;
}

std::vector<Example> ParseExamples(const std::string& markdown) {
  std::vector<Example> examples;
  const std::vector<std::string> lines = Lines(markdown);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```sh") continue;
    Example e;
    e.line = static_cast<int>(i) + 1;
    e.script = Block(lines, &i);
    size_t next = i + 1;
    while (next < lines.size() && lines[next].empty()) ++next;
    if (next >= lines.size() || lines[next] != "```text") continue;  // shown, not run
    i = next;
    e.expected = Block(lines, &i);
    examples.push_back(e);
  }
  return examples;
}

std::string ReadmeText() {
  return ReadFile(std::string(PIXO_SOURCE_DIR) + "/README.md");
}

// Trailing blanks of every line and blank lines at the end do not count:
// pixo ends its progress lines with a blank that an editor may drop.
std::string Normalized(const std::string& text) {
  std::string out;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    out += line + "\n";
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

TEST(ReadmeParseTest, SplitsRunnableExamplesFromShownCommands) {
  const std::string md =
      "Intro\n```sh\nbash scripts/demo\n```\n\ntext\n"
      "```sh\necho hi\necho there\n```\n\n```text\nhi\nthere\n```\n"
      "```sh\necho alone\n```\n";
  std::vector<Example> examples = ParseExamples(md);
  ASSERT_EQ(examples.size(), 1u);
  EXPECT_EQ(examples[0].line, 7);
  EXPECT_EQ(examples[0].script, "echo hi\necho there\n");
  EXPECT_EQ(examples[0].expected, "hi\nthere\n");
}

TEST(ReadmeParseTest, ComparesWithoutTrailingBlanks) {
  EXPECT_EQ(Normalized("a  \nb\n\n\n"), Normalized("a\nb"));
  EXPECT_NE(Normalized("a\n\nb\n"), Normalized("a\nb\n"));
}

TEST(ReadmeTest, HasRunnableExamples) {
  EXPECT_GE(ParseExamples(ReadmeText()).size(), 8u);
}

// The commands a reader copies first: every script the README runs with
// bash is in the repository, so renaming one cannot leave the README behind.
TEST(ReadmeTest, EveryScriptItRunsExists) {
  const std::string md = ReadmeText();
  int found = 0;
  for (size_t at = md.find("bash scripts/"); at != std::string::npos;
       at = md.find("bash scripts/", at + 1)) {
    const size_t start = at + 5;
    const size_t end = md.find_first_of(" \n`", start);
    const std::string script = md.substr(start, end - start);
    EXPECT_TRUE(std::filesystem::is_regular_file(std::string(PIXO_SOURCE_DIR) + "/" + script))
        << script;
    ++found;
  }
  EXPECT_GE(found, 2) << "the demo and the test suite";
}

class ReadmeExampleTest : public ::testing::TestWithParam<Example> {};

TEST_P(ReadmeExampleTest, PrintsWhatTheReadmeShows) {
  const Example& e = GetParam();
  TempDir tmp;
  tmp.MakeDir(".tmp");
  tmp.Write(".example.sh", "exec 2>&1\n" + e.script);
  const std::string bin = std::filesystem::path(BinPath("pixo")).parent_path().string();
  RunOptions o;
  o.args = {"--noprofile", "--norc", tmp.Path(".example.sh")};
  o.env = {{"PATH", bin + ":/usr/bin:/bin"},
           {"LC_ALL", "C.UTF-8"},
           {"HOME", tmp.Path()},
           {"TMPDIR", tmp.Path(".tmp")}};
  o.cwd = tmp.Path();
  RunResult r = Execute("/bin/bash", o);
  ASSERT_FALSE(r.timed_out);
  // Diagnostics name host paths; the example's own directory shows as $PWD.
  std::string out = r.out;
  for (size_t at = 0; (at = out.find(tmp.Path(), at)) != std::string::npos;) {
    out.replace(at, tmp.Path().size(), "$PWD");
  }
  EXPECT_EQ(Normalized(out), Normalized(e.expected)) << "README.md line " << e.line << ":\n"
                                                     << e.script;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleTest,
                         ::testing::ValuesIn(ParseExamples(ReadmeText())),
                         [](const ::testing::TestParamInfo<Example>& info) {
                           return "Line" + std::to_string(info.param.line);
                         });

}  // namespace
}  // namespace pixo::e2e
