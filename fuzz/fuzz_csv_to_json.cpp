// csv_to_json on a whole file, with each delimiter choice: a result or a clear message, nothing else.
#include "fuzz_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > ordola_fuzz::INPUT_LIMIT) return 0;
  // The first byte picks automatic detection or one of the delimiters.
  const std::size_t choice = data[0] % (convert_engine::TRENNER.size() + 1);
  const std::optional<char> delim =
      choice == 0 ? std::nullopt : std::optional<char>(convert_engine::TRENNER[choice - 1]);
  ordola_fuzz::convert_through_file(data + 1, size - 1, ".csv", [&](const std::filesystem::path& path) {
    const std::string json = convert_engine::csv_to_json(path, 2, delim);
    ordola_fuzz::check(json.starts_with('[') && json.ends_with(']'), "result is an array");
  });
  return 0;
}
