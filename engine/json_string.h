// JSON string escaping shared by both writers.
#pragma once

#include <string>
#include <string_view>

namespace convert_engine::detail {

// Appends `text` as a JSON string: between double quotes, with `"` and `\` escaped, LF, CR, tab,
// backspace and form feed as \n \r \t \b \f, every other character below U+0020 as \u00XX
// (lowercase hex), and everything else, non-ASCII and DEL included, as it is.
void append_json_string(std::string& out, std::string_view text);

}  // namespace convert_engine::detail
