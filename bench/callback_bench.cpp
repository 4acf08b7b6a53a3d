// The whole filter callback path (walk, decode, assemble, store) against a
// plain memcpy of the same payload, and the resident memory of the stores.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "realistic_stream.h"
#include "teletext/acquisition.h"

namespace {

const test_support::RealisticStream& Stream() {
  static const test_support::RealisticStream stream = test_support::MakeRealisticStream(50);
  return stream;
}

// Hosts hand over a few payload blocks per call.
constexpr size_t kBlocksPerCall = 8;

void FeedStream(teletext::Acquisition& acquisition) {
  const auto& payload = Stream().payload;
  for (size_t offset = 0; offset < payload.size(); offset += 184 * kBlocksPerCall) {
    const size_t count = std::min(184 * kBlocksPerCall, payload.size() - offset);
    acquisition.OnFilterData(payload.data() + offset, static_cast<int32_t>(count));
  }
}

void BM_CallbackPath(benchmark::State& state) {
  teletext::Acquisition acquisition;
  acquisition.SetActiveTeletextPid(0x100);
  acquisition.EnableStoring();
  for (auto _ : state) {
    FeedStream(acquisition);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Stream().payload.size()));
}
BENCHMARK(BM_CallbackPath);

void BM_Memcpy(benchmark::State& state) {
  const auto& payload = Stream().payload;
  std::vector<uint8_t> target(payload.size());
  for (auto _ : state) {
    for (size_t offset = 0; offset < payload.size(); offset += 184 * kBlocksPerCall) {
      const size_t count = std::min(184 * kBlocksPerCall, payload.size() - offset);
      std::memcpy(target.data() + offset, payload.data() + offset, count);
    }
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * payload.size()));
}
BENCHMARK(BM_Memcpy);

// Resident set size in KiB, from /proc.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

void ReportMemory() {
  (void)Stream();  // the payload itself is not the stores' memory
  const long before = ResidentKiB();
  auto acquisition = std::make_unique<teletext::Acquisition>();
  const long after_load = ResidentKiB();
  acquisition->SetActiveTeletextPid(0x100);
  acquisition->EnableStoring();
  const auto& payload = Stream().payload;
  acquisition->OnFilterData(payload.data(), static_cast<int32_t>(payload.size()));
  const long after_stream = ResidentKiB();
  acquisition->ZeroStores();
  const long after_zero = ResidentKiB();
  std::printf("stores: %zu bytes of address space\n",
              teletext::kPageStoreSize + teletext::kEnhancementStoreSize);
  std::printf("resident: +%ld KiB after creating the stores, +%ld KiB after %d pages, "
              "+%ld KiB after zeroing\n",
              after_load - before, after_stream - before, Stream().pages, after_zero - before);
}

// Prints the ratio of the two throughputs after the usual table, from the
// best repetition of each: the machine's neighbours only ever slow a run down.
class RatioReporter final : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto counter = run.counters.find("bytes_per_second");
      if (counter == run.counters.end()) continue;
      double& best = m_rates[run.run_name.function_name];
      best = std::max(best, counter->second.value);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const double path = m_rates["BM_CallbackPath"];
    const double copy = m_rates["BM_Memcpy"];
    if (path > 0 && copy > 0) {
      std::printf("payload %zu bytes; callback path %.1f MB/s, memcpy %.1f MB/s, ratio %.3f (target 0.2)\n",
                  Stream().payload.size(), path / 1e6, copy / 1e6, path / copy);
    }
  }

 private:
  std::map<std::string, double> m_rates;
};

}  // namespace

// For a profiler (callgrind's --toggle-collect on OnFilterData): the stream
// fed `passes` times and nothing else, and what that was.
int FeedOnly(int passes) {
  teletext::Acquisition acquisition;
  acquisition.SetActiveTeletextPid(0x100);
  acquisition.EnableStoring();
  for (int pass = 0; pass < passes; ++pass) FeedStream(acquisition);
  const auto& payload = Stream().payload;
  size_t units = 0;  // the teletext data units among the 46-byte slots
  for (size_t slot = 0; slot + teletext::kDataUnitSize <= payload.size(); slot += teletext::kDataUnitSize) {
    units += (payload[slot] | 1) == teletext::kDataUnitSubtitle && payload[slot + 1] == teletext::kDataUnitLength;
  }
  std::printf("fed %d times: %zu bytes, %zu teletext data units each\n", passes, payload.size(), units);
  return 0;
}

int main(int argc, char** argv) {
  if (argc == 2 && std::strncmp(argv[1], "--passes=", 9) == 0) return FeedOnly(std::atoi(argv[1] + 9));
  ReportMemory();
  // Five repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  args.insert(args.begin() + 1, repetitions);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
