// CSV to JSON: the file read through windows; where that fails, read whole, which words why.
#include <optional>
#include <string>

#include "convert_engine.h"
#include "csv_records_to_json.h"
#include "input_file.h"

namespace convert_engine {

std::string csv_to_json(const std::filesystem::path& path, int indent, std::optional<char> delim) {
  if (std::optional<std::string> document = detail::csv_file_to_json(path, delim, indent))
    return std::move(*document);
  const detail::InputFile input = detail::read_utf8_file(path, "CSV UTF-8");
  return detail::csv_records_to_json(input.text(), delim, indent);
}

}  // namespace convert_engine
