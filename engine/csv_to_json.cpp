// CSV to JSON: read the file, pick the delimiter, convert the records.
#include <optional>
#include <string>
#include <string_view>

#include "convert_engine.h"
#include "csv_records_to_json.h"
#include "input_file.h"
#include "utf8.h"

namespace convert_engine {

namespace {

constexpr std::size_t SAMPLE_CODE_POINTS = 4096;

std::string_view leading_code_points(std::string_view text, std::size_t count) {
  std::size_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (detail::starts_code_point(text[i]) && seen++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string csv_to_json(const std::filesystem::path& path, int indent, std::optional<char> delim) {
  const detail::InputFile input = detail::read_utf8_file(path, "CSV UTF-8");
  const std::string_view text = input.text();
  const char d = delim ? *delim : sniff_delim(leading_code_points(text, SAMPLE_CODE_POINTS));
  return detail::csv_records_to_json(text, d, indent);
}

}  // namespace convert_engine
