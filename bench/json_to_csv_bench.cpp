// Throughput of json_to_csv on generated JSON exports, in bytes of input per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "convert_engine.h"
#include "json_export_generator.h"

namespace {

void BM_json_to_csv(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const auto path =
      std::filesystem::temp_directory_path() / ("ordola_bench_" + std::to_string(size) + ".json");
  const std::string json = ordola_bench::generate_json_export(size);
  std::ofstream(path, std::ios::binary).write(json.data(), static_cast<std::streamsize>(json.size()));

  for (auto _ : state) {
    benchmark::DoNotOptimize(convert_engine::json_to_csv(path));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
  std::filesystem::remove(path);
}

BENCHMARK(BM_json_to_csv)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
