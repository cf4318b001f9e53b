#include "csv_writer.h"

#include <cstring>

#include "text_scan.h"

namespace convert_engine::detail {

namespace {

// Below this many bytes a table lookup per byte beats setting up a vector scan.
constexpr std::size_t VECTOR_SCAN_FROM = 32;

}  // namespace

CsvWriter::CsvWriter(std::string& out, char delim) : out_(out), delim_(delim), record_start_(out.size()) {
  for (const char c : {delim, '"', '\r', '\n'}) needs_quotes_[static_cast<unsigned char>(c)] = true;
}

bool CsvWriter::needs_quotes(std::string_view text) const {
  if (text.size() < VECTOR_SCAN_FROM) {
    for (const char c : text) {
      if (needs_quotes_[static_cast<unsigned char>(c)]) return true;
    }
    return false;
  }
  // The field scan stops at the delimiter, CR or LF and notes quotes on the way.
  const char* const end = text.data() + text.size();
  const FieldScan scan = fastest_scanner().scan_unquoted_field(text.data(), end, delim_);
  return scan.stop != end || (scan.special && std::memchr(text.data(), '"', text.size()) != nullptr);
}

void CsvWriter::field(std::string_view text) {
  if (fields_++ > 0) out_.push_back(delim_);
  if (!needs_quotes(text)) {
    out_ += text;
    return;
  }
  out_.push_back('"');
  std::size_t plain_from = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '"') continue;
    out_.append(text.data() + plain_from, i + 1 - plain_from);  // the quote itself, then once more
    out_.push_back('"');
    plain_from = i + 1;
  }
  out_.append(text.data() + plain_from, text.size() - plain_from);
  out_.push_back('"');
}

void CsvWriter::end_record() {
  if (fields_ == 1 && out_.size() == record_start_) out_ += "\"\"";
  out_ += "\r\n";
  record_start_ = out_.size();
  fields_ = 0;
}

}  // namespace convert_engine::detail
