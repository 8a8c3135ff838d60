// How taking entries out of a directory's listing scales with its size, as
// a move of every file of one directory does: the listing of 50,000 entries
// and of 5,000 is read, then every entry is taken out of it one by one. The
// ratio of the time an entry takes in the two is printed and must stay
// below 3; the program fails otherwise.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/host_dir_cache.h"
#include "ratio_reporter.h"

namespace {

constexpr int kSmall = 5000;
constexpr int kLarge = 50000;
std::string g_base;

std::string DirOf(int entries) {
  return g_base + "/d" + std::to_string(entries);
}

std::vector<std::string> NamesOf(int entries) {
  std::vector<std::string> names;
  for (int i = 0; i < entries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "I%06d.MAG", i);
    names.emplace_back(name);
  }
  return names;
}

void RemoveEveryEntry(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string dir = DirOf(entries);
  const std::vector<std::string> names = NamesOf(entries);
  for (auto _ : state) {
    pixo::DirCache cache(pixo::SystemDirCacheClock(), pixo::DirCache::kUntilChanged,
                         pixo::DirCache::kUntilChanged);
    benchmark::DoNotOptimize(cache.Entries(dir).Size());
    for (const std::string& name : names) cache.Removed(dir, name);
    benchmark::DoNotOptimize(cache.Entries(dir).Size());
  }
  state.SetItemsProcessed(state.iterations() * entries);
}
BENCHMARK(RemoveEveryEntry)->Arg(kSmall)->Arg(kLarge)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/pixo-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_base = pattern;
  for (int entries : {kSmall, kLarge}) {
    std::filesystem::create_directories(DirOf(entries));
    for (const std::string& name : NamesOf(entries)) std::ofstream(DirOf(entries) + "/" + name);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(g_base);

  const double small = reporter.times["RemoveEveryEntry/" + std::to_string(kSmall)] / kSmall;
  const double large = reporter.times["RemoveEveryEntry/" + std::to_string(kLarge)] / kLarge;
  if (small <= 0 || large <= 0) return 0;  // filtered out
  const double ratio = large / small;
  std::printf("ratio per entry large/small: %.2f (must stay below 3)\n", ratio);
  return ratio < 3 ? 0 : 1;
}
