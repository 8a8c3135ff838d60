// The examples of README.md, run as written. An example is a ```sh block
// followed directly (blank lines aside) by a ```text block holding what it
// prints; each runs in bash in a fresh directory, with the programs of
// <build>/bin first on PATH, and its standard output and error together
// must equal the text block, trailing blanks of each line aside and the
// directory it ran in shown as $PWD (readme_examples.h; the install tests
// run the same examples on an installed tree and on the package).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness.h"
#include "readme_examples.h"

namespace pixo::e2e {
namespace {

std::string ReadmeText() {
  return ReadFile(std::string(PIXO_SOURCE_DIR) + "/README.md");
}

TEST(ReadmeParseTest, SplitsRunnableExamplesFromShownCommands) {
  const std::string md =
      "Intro\n```sh\nbash scripts/demo\n```\n\ntext\n"
      "```sh\necho hi\necho there\n```\n\n```text\nhi\nthere\n```\n"
      "```sh\necho alone\n```\n";
  std::vector<ReadmeExample> examples = ParseExamples(md);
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
  EXPECT_GE(ReadmeExamples().size(), 8u);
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

class ReadmeExampleTest : public ::testing::TestWithParam<ReadmeExample> {};

TEST_P(ReadmeExampleTest, PrintsWhatTheReadmeShows) {
  const ReadmeExample& e = GetParam();
  const std::string bin = std::filesystem::path(BinPath("pixo")).parent_path().string();
  EXPECT_EQ(RunExample(e, bin), Normalized(e.expected)) << "README.md line " << e.line << ":\n"
                                                        << e.script;
}

INSTANTIATE_TEST_SUITE_P(Readme, ReadmeExampleTest, ::testing::ValuesIn(ReadmeExamples()),
                         [](const ::testing::TestParamInfo<ReadmeExample>& info) {
                           return ExampleName(info.param);
                         });

}  // namespace
}  // namespace pixo::e2e
