// Shared limits and helpers of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>

namespace ordola_fuzz {

// Every reader and writer is linear in its input, so larger inputs only slow the fuzzer down without
// reaching new code; giant and deeply nested inputs are covered by the stress tests instead.
inline constexpr std::size_t INPUT_LIMIT = 64 * 1024;

// Stops the run when an oracle does not hold, so libFuzzer keeps the input.
inline void check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "oracle failed: %s\n", what);
    std::abort();
  }
}

}  // namespace ordola_fuzz
