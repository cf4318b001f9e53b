// Shared limits and helpers of the fuzz targets.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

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

// A file of this process's own under the temporary folder, holding the bytes of the latest input;
// removed when the process ends normally (an aborted run leaves it for a look).
class ScratchFile {
 public:
  explicit ScratchFile(std::string_view extension)
      : path_(std::filesystem::temp_directory_path() /
              ("ordola_fuzz_" + std::to_string(std::random_device{}()) + std::string(extension))) {}
  ~ScratchFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::filesystem::path& write(std::string_view bytes) const {
    std::ofstream(path_, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path_;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace ordola_fuzz
