// Writing CSV records into one growing text.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace convert_engine::detail {

// Appends records to `out`. A field is quoted, with inner quotes doubled, only when it holds the
// delimiter, a double quote, CR or LF. A record of exactly one empty field is written as "" so that it
// is not an empty line; a record without fields is one. Every record ends with CR LF.
class CsvWriter {
 public:
  CsvWriter(std::string& out, char delim);

  void field(std::string_view text);
  void end_record();

 private:
  bool needs_quotes(std::string_view text) const;

  std::string& out_;
  char delim_;
  std::array<bool, 256> needs_quotes_{};  // the delimiter, '"', CR and LF
  std::size_t record_start_;
  std::size_t fields_ = 0;
};

}  // namespace convert_engine::detail
