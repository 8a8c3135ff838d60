/*
 * Checks the long options ahead of the real option parsing. RefuseUnknownLongOptions walks the
 * arguments in order and ends the run at the first unknown one, suggesting the known word with the
 * smallest edit distance.
 */
#include "startup/long_options.h"

#include <algorithm>
#include <string>
#include <vector>

#include "state/diagnostic.h"
#include "state/run_error.h"

namespace pixo {

namespace {

// --dry-run is taken off the command line before start-up; it is known
// here all the same, so that nothing refuses it.
constexpr std::string_view kLongOptions[] = {
    "--dry-run", "--help", "--quiet", "--recursive", "--version",
};

// Keeps one row of the distance table instead of the whole: row[j] is the cost of turning the
// bytes of a read so far into the first j of b. From --dryrun to --dry-run it is 1.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // Saved before row[j] was overwritten; the next column needs it for its substitution cost.
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

bool IsKnownLongOption(std::string_view arg) {
  return std::find(std::begin(kLongOptions), std::end(kLongOptions), arg) != std::end(kLongOptions);
}

std::string_view NearestLongOption(std::string_view arg) {
  std::string_view nearest = kLongOptions[0];
  size_t best = EditDistance(arg, nearest);
  for (std::string_view known : kLongOptions) {
    const size_t d = EditDistance(arg, known);
    // On a tie the earlier entry of kLongOptions stays.
    if (d < best) {
      best = d;
      nearest = known;
    }
  }
  return nearest;
}

void RefuseUnknownLongOptions(RunState& rs) {
  for (int i = 1; i <= rs.dos->ArgCount(); ++i) {
    const Text255 arg = rs.dos->Arg(i);
    const std::string_view s = arg.View();
    if (s == kEndOfOptions) return;
    // The match is exact, letter case included, so --HELP is refused.
    if (s.substr(0, 2) != "--" || IsKnownLongOption(s)) continue;
    Diagnose(rs, "unknown option " + std::string(s) + " (did you mean " +
                     std::string(NearestLongOption(s)) +
                     "?); nothing was done (pixo --help lists the options)");
    EndProcess(rs, kExitBadCommandLine);
  }
}

}  // namespace pixo
