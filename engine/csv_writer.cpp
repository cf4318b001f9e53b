#include "csv_writer.h"

namespace convert_engine::detail {

void CsvWriter::field(std::string_view text) {
  if (fields_++ > 0) out_.push_back(delim_);
  bool quote = false;
  for (const char c : text) {
    if (c == delim_ || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  }
  if (!quote) {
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
