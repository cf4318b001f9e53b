// json_to_csv on a whole file: a result or a clear message, nothing else.
#include "fuzz_conversion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > ordola_fuzz::INPUT_LIMIT) return 0;
  ordola_fuzz::convert_through_file(data, size, ".json", [](const std::filesystem::path& path) {
    const std::string csv = convert_engine::json_to_csv(path);
    ordola_fuzz::check(csv.ends_with("\r\n"), "every record ends with CR LF");
  });
  return 0;
}
