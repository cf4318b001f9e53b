#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "convert_engine.h"
#include "csv_reader.h"
#include "input_file.h"
#include "json_rows_writer.h"
#include "quoted_text.h"
#include "text_scan.h"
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

std::string too_many_columns_message(char delim, const std::vector<std::string>& surplus) {
  std::string message = "Zeile mit mehr Spalten als die Kopfzeile (Trenner '";
  message += delim == '\t' ? std::string("\\t") : std::string(1, delim);
  message += "' erkannt): [";
  for (std::size_t i = 0; i < surplus.size(); ++i) {
    if (i > 0) message += ", ";
    detail::append_quoted_text(message, surplus[i]);
  }
  message += ']';
  return message;
}

}  // namespace

std::string csv_to_json(const std::filesystem::path& path, int indent, std::optional<char> delim) {
  const detail::InputFile input = detail::read_utf8_file(path, "CSV UTF-8");
  const std::string_view text = input.text();
  const char d = delim ? *delim : sniff_delim(leading_code_points(text, SAMPLE_CODE_POINTS));

  detail::CsvReader reader(text, d);
  std::vector<detail::CsvField> fields;
  if (!reader.next_record(fields)) return "[]";

  // The header's views point into the input or into the reader's scratch space; keep our own copy.
  std::vector<std::string> header_names;
  for (const detail::CsvField& field : fields) header_names.emplace_back(field.text);
  const std::vector<std::string_view> header(header_names.begin(), header_names.end());
  detail::JsonRowsWriter writer(
      header, indent, text.size(),
      detail::fastest_scanner().count_line_feeds(text.data(), text.data() + text.size()));

  // A record longer than the header is reported only once the whole file has been read, so that
  // a fault later in the file is never hidden behind it.
  std::optional<std::vector<std::string>> first_surplus;
  while (reader.next_record(fields)) {
    if (fields.empty()) continue;
    if (fields.size() > header.size() && !first_surplus) {
      first_surplus.emplace();
      for (std::size_t i = header.size(); i < fields.size(); ++i) first_surplus->emplace_back(fields[i].text);
    }
    writer.write_row(fields);
  }
  if (first_surplus) throw InputFault(too_many_columns_message(d, *first_surplus));
  return std::move(writer).finish();
}

}  // namespace convert_engine
