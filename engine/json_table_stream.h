// JSON to CSV in one pass over the text, for the shape nearly every export has.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace convert_engine::detail {

// The CSV text for `text` when it is a list of objects whose first object names every column and
// whose member names have no escapes; nullopt for anything else, valid or not, and for every fault,
// so that the general path (parse, check the shape, write) decides and words the message. Where it
// answers, the answer is byte for byte the general path's. No document is built: the one pass keeps
// only the current record, so memory stays at the input and the output.
std::optional<std::string> convert_json_table_in_one_pass(std::string_view text, char delim);

}  // namespace convert_engine::detail
