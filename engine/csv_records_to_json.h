// The records of a CSV text as the JSON document, on one thread or, for large texts, two.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace convert_engine::detail {

struct RecordsReading {
  // From this text size on, where the system has two cores, a second thread converts the second half.
  std::size_t two_threads_from = std::size_t{8} << 20;
};

// The document for `text` (UTF-8, no byte-order mark) read with `delim`: "[]" without records, else
// the header's row objects. Throws InputFault for a record longer than the header, naming the first
// such record's surplus fields, but only after the whole text has been read.
std::string csv_records_to_json(std::string_view text, char delim, int indent, RecordsReading reading = {});

}  // namespace convert_engine::detail
