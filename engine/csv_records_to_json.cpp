// The second thread starts at the first line after 7/16 of the text (a little before the middle, as
// the first thread also copies the second's rows). That line may lie inside a quoted field, so its
// rows count only when the first thread, reading from the start, ends a record exactly there;
// otherwise the first thread reads on alone and the answer is the same.
#include "csv_records_to_json.h"

#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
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

// The second thread's rows, handed over block by block, so that the first thread copies finished
// blocks while the second is still converting.
class SecondHalf {
 public:
  enum class State { converting, complete, stopped };

  // The second thread's side.
  void add_block(std::string block) {
    {
      std::lock_guard lock(mutex_);
      blocks_.push_back(std::move(block));
    }
    changed_.notify_one();
  }
  void end(State state, Rows rows = {}, std::exception_ptr failure = nullptr) {
    {
      std::lock_guard lock(mutex_);
      state_ = state;
      rows_ = std::move(rows);
      failure_ = failure;
    }
    changed_.notify_one();
  }

  // The first thread's side, once it has ended a record exactly where the second thread started:
  // appends the second thread's rows to `writer` as they come and returns their surplus record.
  Rows take_into(JsonRowsWriter& writer) {
    for (;;) {
      std::vector<std::string> ready;
      State state;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !blocks_.empty() || state_ != State::converting; });
        ready.swap(blocks_);
        state = state_;
      }
      for (std::string& block : ready) {
        writer.append_rows(block);
        std::string().swap(block);
      }
      if (!ready.empty() || state == State::converting) continue;
      // Only running out of memory stops the second thread unasked; the first would as well.
      if (failure_) std::rethrow_exception(failure_);
      return std::move(rows_);
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> blocks_;  // row objects, each after ",\n"
  State state_ = State::converting;
  Rows rows_;
  std::exception_ptr failure_;
};

void convert_second_half(std::stop_token stop, std::string_view rest, char delim, int indent,
                         const std::vector<std::string_view>& header, SecondHalf& half) {
  try {
    CsvReader reader(rest, delim);
    std::vector<CsvField> fields;
    std::optional<JsonRowsWriter> block;
    Rows rows;
    while (reader.next_record(fields)) {
      if (stop.stop_requested()) return half.end(SecondHalf::State::stopped);
      rows.add(fields, header.size(), [&](const std::vector<CsvField>& record) {
        if (!block) block.emplace(header, indent, BLOCK_SIZE, 0, JsonRowsWriter::Mode::continuation);
        block->write_row(record);
        if (block->size() >= BLOCK_SIZE) {
          half.add_block(std::move(*block).rows());
          block.reset();
        }
      });
    }
    if (block) half.add_block(std::move(*block).rows());
    half.end(SecondHalf::State::complete, std::move(rows));
  } catch (...) {
    half.end(SecondHalf::State::stopped, {}, std::current_exception());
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
  std::size_t split = std::string_view::npos;
  SecondHalf half;
  std::jthread second;
  if (text.size() >= reading.two_threads_from && std::thread::hardware_concurrency() >= 2) {
    split = line_start_after(text, text.size() / 16 * 7);
    if (split != std::string_view::npos && split > reader.position()) {
      second = std::jthread(convert_second_half, text.substr(split), delim, indent, std::cref(header),
                            std::ref(half));
    } else {
      split = std::string_view::npos;
    }
  }
  // Counted while the second thread already converts.
  JsonRowsWriter writer(header, indent, text.size(),
                        fastest_scanner().count_line_feeds(text.data(), text.data() + text.size()));
  const auto write = [&writer](const std::vector<CsvField>& record) { writer.write_row(record); };

  // A record longer than the header is reported only once the whole text has been read, so that a
  // fault later in the text is never hidden behind it.
  Rows rows;
  Rows second_rows;
  while (reader.next_record(fields)) {
    rows.add(fields, header.size(), write);
    if (split == std::string_view::npos || reader.position() < split) continue;
    if (reader.position() == split) {
      second_rows = half.take_into(writer);
      break;
    }
    second.request_stop();
    split = std::string_view::npos;
  }
  if (rows.first_surplus) throw InputFault(too_many_columns_message(delim, *rows.first_surplus));
  if (second_rows.first_surplus)
    throw InputFault(too_many_columns_message(delim, *second_rows.first_surplus));
  return std::move(writer).finish();
}

}  // namespace convert_engine::detail
