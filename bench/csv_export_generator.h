// Seeded generator of German-style CSV exports for benchmarks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace ordola_bench {

// About `size` bytes of `;`-separated CSV with CR LF record ends: a header, then records of names
// with umlauts, decimal commas, dates, and now and then a quoted field holding `;`, `"` or a line
// break. The same seed gives the same text.
std::string generate_csv_export(std::size_t size, std::uint32_t seed = 42);

}  // namespace ordola_bench
