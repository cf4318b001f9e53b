// The second thread starts at the first line after the middle of the text. That line may lie inside
// a quoted field, so its rows count only when the first thread, reading from the start, ends a record
// exactly there; otherwise the first thread reads on alone and the answer is the same.
#include "csv_records_to_json.h"

#include <cstring>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "convert_engine.h"
#include "csv_reader.h"
#include "json_rows_writer.h"
#include "quoted_text.h"
#include "text_scan.h"

namespace convert_engine::detail {

namespace {

// The second thread's rows go into blocks of this size, each freed once copied to the document, so
// that memory does not hold the second half twice.
constexpr std::size_t BLOCK_SIZE = std::size_t{8} << 20;

std::string too_many_columns_message(char delim, const std::vector<std::string>& surplus) {
  std::string message = "Zeile mit mehr Spalten als die Kopfzeile (Trenner '";
  message += delim == '\t' ? std::string("\\t") : std::string(1, delim);
  message += "' erkannt): [";
  for (std::size_t i = 0; i < surplus.size(); ++i) {
    if (i > 0) message += ", ";
    append_quoted_text(message, surplus[i]);
  }
  message += ']';
  return message;
}

// Row objects for records, and the surplus fields of the first record longer than the header.
struct Rows {
  std::optional<std::vector<std::string>> first_surplus;

  template <typename Write>
  void add(const std::vector<CsvField>& fields, std::size_t header_size, Write write) {
    if (fields.empty()) return;
    if (fields.size() > header_size && !first_surplus) {
      first_surplus.emplace();
      for (std::size_t i = header_size; i < fields.size(); ++i) first_surplus->emplace_back(fields[i].text);
    }
    write(fields);
  }
};

// What the second thread hands over once it has read to the end of the text.
struct SecondHalf {
  std::vector<std::string> blocks;  // row objects, each after ",\n"
  Rows rows;
  bool complete = false;
};

void convert_second_half(std::stop_token stop, std::string_view rest, char delim, int indent,
                         const std::vector<std::string_view>& header, SecondHalf& half) {
  // Whatever goes wrong here only means the first thread reads on alone.
  try {
    CsvReader reader(rest, delim);
    std::vector<CsvField> fields;
    std::optional<JsonRowsWriter> block;
    while (reader.next_record(fields)) {
      if (stop.stop_requested()) return;
      half.rows.add(fields, header.size(), [&](const std::vector<CsvField>& record) {
        if (!block) block.emplace(header, indent, BLOCK_SIZE, 0, JsonRowsWriter::Mode::continuation);
        block->write_row(record);
        if (block->size() >= BLOCK_SIZE) {
          half.blocks.push_back(std::move(*block).rows());
          block.reset();
        }
      });
    }
    if (block) half.blocks.push_back(std::move(*block).rows());
    half.complete = true;
  } catch (...) {
  }
}

// The start of the first line after `middle`, or npos.
std::size_t line_start_after(std::string_view text, std::size_t middle) {
  const void* line_feed = std::memchr(text.data() + middle, '\n', text.size() - middle);
  if (line_feed == nullptr) return std::string_view::npos;
  const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(line_feed) - text.data()) + 1;
  return start < text.size() ? start : std::string_view::npos;
}

}  // namespace

std::string csv_records_to_json(std::string_view text, char delim, int indent, RecordsReading reading) {
  CsvReader reader(text, delim);
  std::vector<CsvField> fields;
  if (!reader.next_record(fields)) return "[]";

  // The header's views point into the input or into the reader's scratch space; keep our own copy.
  std::vector<std::string> header_names;
  for (const CsvField& field : fields) header_names.emplace_back(field.text);
  const std::vector<std::string_view> header(header_names.begin(), header_names.end());
  JsonRowsWriter writer(header, indent, text.size(),
                        fastest_scanner().count_line_feeds(text.data(), text.data() + text.size()));
  const auto write = [&writer](const std::vector<CsvField>& record) { writer.write_row(record); };

  std::size_t split = std::string_view::npos;
  SecondHalf half;
  std::jthread second;
  if (text.size() >= reading.two_threads_from && std::thread::hardware_concurrency() >= 2) {
    split = line_start_after(text, text.size() / 2);
    if (split != std::string_view::npos && split > reader.position()) {
      second = std::jthread(convert_second_half, text.substr(split), delim, indent, std::cref(header),
                            std::ref(half));
    } else {
      split = std::string_view::npos;
    }
  }

  // A record longer than the header is reported only once the whole text has been read, so that a
  // fault later in the text is never hidden behind it.
  Rows rows;
  bool second_half_taken = false;
  while (reader.next_record(fields)) {
    rows.add(fields, header.size(), write);
    if (split == std::string_view::npos || reader.position() < split) continue;
    if (reader.position() == split) {
      second.join();
      if (half.complete) {
        for (std::string& block : half.blocks) {
          writer.append_rows(block);
          std::string().swap(block);
        }
        second_half_taken = true;
        break;
      }
    }
    second.request_stop();
    split = std::string_view::npos;
  }
  if (rows.first_surplus) throw InputFault(too_many_columns_message(delim, *rows.first_surplus));
  if (second_half_taken && half.rows.first_surplus)
    throw InputFault(too_many_columns_message(delim, *half.rows.first_surplus));
  return std::move(writer).finish();
}

}  // namespace convert_engine::detail
