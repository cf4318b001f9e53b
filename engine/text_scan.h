// Vectorised scans over CSV text, with a plain reference version of each.
#pragma once

#include <cstddef>

namespace convert_engine::detail {

// Where an unquoted field ends, and whether it holds a character that a JSON string must escape.
struct FieldScan {
  const char* stop;  // first delimiter, CR or LF at or after the start, or the end of the text
  bool special;      // a quote, backslash or control character lies before `stop`
};

// One set of scanning functions. `fastest_scanner()` picks the widest the CPU supports once;
// `reference_scanner()` is the byte-by-byte version the fast ones must agree with.
struct TextScanner {
  FieldScan (*scan_unquoted_field)(const char* from, const char* end, char delim);
  // The first quote, backslash or control character in [begin, end), or end.
  const char* (*find_special)(const char* begin, const char* end);
  // How many of `,` `:` `[` `{` lie in [begin, end): one more bounds the values and names of a JSON text.
  std::size_t (*count_json_separators)(const char* begin, const char* end);

  bool has_special(const char* begin, const char* end) const { return find_special(begin, end) != end; }
};

const TextScanner& fastest_scanner();
const TextScanner& reference_scanner();

}  // namespace convert_engine::detail
