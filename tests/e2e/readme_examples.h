/// The examples of README.md: a ```sh block followed directly (blank lines
/// aside) by a ```text block holding what it prints. The README test runs
/// them on the programs of the build tree, the install tests on an
/// installed tree and on the unpacked package.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace pixo::e2e {

struct ReadmeExample {
  int line = 0;  // of the ```sh fence, 1-based
  std::string script;
  std::string expected;
};

/// Test names and failures name an example by its place in README.md.
void PrintTo(const ReadmeExample& e, std::ostream* os);

/// The runnable examples of markdown; a ```sh block without a ```text
/// block after it is shown, not run.
std::vector<ReadmeExample> ParseExamples(const std::string& markdown);

/// The examples of the project's README.md.
std::vector<ReadmeExample> ReadmeExamples();

/// text without the trailing blanks of its lines and blank lines at its
/// end: pixo ends its progress lines with a blank that an editor may drop.
std::string Normalized(const std::string& text);

/// Runs the example in bash in a fresh directory, with bin_dir first on
/// PATH, and returns its standard output and error together, normalized,
/// the directory it ran in shown as $PWD. tools_dir, when given, comes
/// after bin_dir: where the build tree's make-samples, which makes the
/// pictures of the sheet example and is never installed, is found.
std::string RunExample(const ReadmeExample& e, const std::string& bin_dir,
                       const std::string& tools_dir = "");

/// For a parametrized test's name: "Line" and the line of the fence.
std::string ExampleName(const ReadmeExample& e);

}  // namespace pixo::e2e
