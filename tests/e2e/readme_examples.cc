/*
 * Parses markdown into script and expected-output pairs and runs a script in bash in a throwaway
 * directory. Parsing walks the lines with one index that the block reader moves on. Run output
 * passes through the same normalization a caller applies to the expected text, so the two compare
 * as plain strings.
 */
#include "readme_examples.h"

#include <sstream>

#include "harness.h"

namespace pixo::e2e {
namespace {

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

}  // namespace

void PrintTo(const ReadmeExample& e, std::ostream* os) {
  *os << "README.md line " << e.line;
}

std::vector<ReadmeExample> ParseExamples(const std::string& markdown) {
  std::vector<ReadmeExample> examples;
  const std::vector<std::string> lines = Lines(markdown);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```sh") continue;
    ReadmeExample e;
    // Taken before Block moves i: a fence at lines[6] gives 7.
    e.line = static_cast<int>(i) + 1;
    e.script = Block(lines, &i);
    size_t next = i + 1;
    while (next < lines.size() && lines[next].empty()) ++next;
    // i stays on the script's closing fence, so a ```sh block found at next is still parsed in its
    // turn.
    if (next >= lines.size() || lines[next] != "```text") continue;  // shown, not run
    i = next;
    e.expected = Block(lines, &i);
    examples.push_back(e);
  }
  return examples;
}

std::vector<ReadmeExample> ReadmeExamples() {
  return ParseExamples(ReadFile(std::string(PIXO_SOURCE_DIR) + "/README.md"));
}

std::string Normalized(const std::string& text) {
  std::string out;
  for (std::string line : Lines(text)) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    // A last line without a newline gains one: "a\nb" and "a  \nb\n\n\n" both become "a\nb\n".
    out += line + "\n";
  }
  while (out.size() >= 2 && out.compare(out.size() - 2, 2, "\n\n") == 0) out.pop_back();
  return out;
}

std::string RunExample(const ReadmeExample& e, const std::string& bin_dir,
                       const std::string& tools_dir) {
  TempDir tmp;
  tmp.MakeDir(".tmp");
  // The exec line sends errors into standard output in the order written; the dot names stay out
  // of a plain ls or * in the example.
  tmp.Write(".example.sh", "exec 2>&1\n" + e.script);
  RunOptions o;
  o.args = {"--noprofile", "--norc", tmp.Path(".example.sh")};
  // Without tools_dir no extra colon is added, as bash reads an empty PATH entry as the current
  // directory.
  const std::string tools = tools_dir.empty() ? "" : tools_dir + ":";
  o.env = {{"PATH", bin_dir + ":" + tools + "/usr/bin:/bin"},
           {"LC_ALL", "C.UTF-8"},
           {"HOME", tmp.Path()},
           {"TMPDIR", tmp.Path(".tmp")}};
  o.cwd = tmp.Path();
  RunResult r = Execute("/bin/bash", o);
  // The added first line makes a run that printed everything and then hung still differ from the
  // expected text.
  if (r.timed_out) return "(timed out)\n" + r.out;
  // Diagnostics name host paths; the example's own directory shows as $PWD.
  std::string out = r.out;
  for (size_t at = 0; (at = out.find(tmp.Path(), at)) != std::string::npos;) {
    out.replace(at, tmp.Path().size(), "$PWD");
  }
  return Normalized(out);
}

std::string ExampleName(const ReadmeExample& e) {
  return "Line" + std::to_string(e.line);
}

}  // namespace pixo::e2e
