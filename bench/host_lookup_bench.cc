// How a lookup of a name that does not exist (what a copy does to probe
// its target) scales with the size of the directory: 10,000 GetAttr calls
// in a directory of 50,000 entries and in an empty one. The ratio of the
// two times is printed and must stay below 3; the program fails otherwise.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "platform/host_dos.h"
#include "ratio_reporter.h"

namespace {

constexpr int kEntries = 50000;
constexpr int kLookups = 10000;
std::string g_base;

// The host layer with C: on an empty directory and D: on a full one.
pixo::Dos* HostLayer() {
  static std::unique_ptr<pixo::Dos> dos;
  if (!dos) {
    std::string drives = "C=" + g_base + "/empty;D=" + g_base + "/full";
    setenv("PIXO_DRIVES", drives.c_str(), 1);
    char arg0[] = "host_lookup_bench";
    char* argv[] = {arg0, nullptr};
    dos = pixo::CreateHostDos(1, argv);
  }
  return dos.get();
}

void LookUpMissingNames(benchmark::State& state, const char* drive) {
  pixo::Dos* dos = HostLayer();
  char path[32];
  for (auto _ : state) {
    for (int i = 0; i < kLookups; ++i) {
      std::snprintf(path, sizeof path, "%s\\NO%05d.MAG", drive, i);
      uint16_t attr;
      benchmark::DoNotOptimize(dos->GetAttr(path, &attr));
    }
  }
}
BENCHMARK_CAPTURE(LookUpMissingNames, empty, "C:")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LookUpMissingNames, full, "D:")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  char pattern[] = "/tmp/pixo-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  g_base = pattern;
  std::filesystem::create_directories(g_base + "/empty");
  std::filesystem::create_directories(g_base + "/full");
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "/full/img%05d.mag", i);
    std::ofstream(g_base + name);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::filesystem::remove_all(g_base);

  double empty = reporter.times["LookUpMissingNames/empty"];
  double full = reporter.times["LookUpMissingNames/full"];
  if (empty <= 0 || full <= 0) return 0;  // filtered out
  double ratio = full / empty;
  std::printf("ratio full/empty: %.2f (must stay below 3)\n", ratio);
  return ratio < 3 ? 0 : 1;
}
