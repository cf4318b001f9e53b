// A generated input written to a file of its own for one benchmark, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace ordola_bench {

class TempInput {
 public:
  TempInput(const std::string& text, const std::string& extension)
      : path_(std::filesystem::temp_directory_path() /
              ("ordola_bench_" + std::to_string(text.size()) + extension)),
        size_(text.size()) {
    std::ofstream(path_, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  TempInput(const TempInput&) = delete;
  TempInput& operator=(const TempInput&) = delete;
  ~TempInput() { std::filesystem::remove(path_); }

  const std::filesystem::path& path() const { return path_; }
  std::size_t size() const { return size_; }

 private:
  std::filesystem::path path_;
  std::size_t size_;
};

}  // namespace ordola_bench
