// Throughput of csv_to_json on generated German-style exports, in bytes of input per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "convert_engine.h"
#include "csv_export_generator.h"

namespace {

void BM_csv_to_json(benchmark::State& state) {
  const auto size = static_cast<std::size_t>(state.range(0)) << 20;
  const auto path =
      std::filesystem::temp_directory_path() / ("ordola_bench_" + std::to_string(size) + ".csv");
  const std::string csv = ordola_bench::generate_csv_export(size);
  std::ofstream(path, std::ios::binary).write(csv.data(), static_cast<std::streamsize>(csv.size()));

  for (auto _ : state) {
    benchmark::DoNotOptimize(convert_engine::csv_to_json(path));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * csv.size()));
  std::filesystem::remove(path);
}

BENCHMARK(BM_csv_to_json)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
