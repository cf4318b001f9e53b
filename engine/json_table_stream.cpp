#include "json_table_stream.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "convert_engine.h"
#include "csv_writer.h"
#include "input_window.h"
#include "json_compact.h"
#include "json_parser.h"
#include "json_string_decode.h"
#include "number_format.h"
#include "text_scan.h"

namespace convert_engine::detail {

namespace {

// The text leaves the shape this reader takes, or is not valid; the general path takes over.
struct LeavesTheShape {};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool continues_number(char c) {
  return is_digit(c) || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
}

class TableStream {
 public:
  TableStream(InputWindow& window, char delim)
      : window_(window),
        pos_(window.begin()),
        end_(window.end()),
        scanner_(fastest_scanner()),
        // Without names repeated on every line the CSV text is mostly shorter than its JSON source.
        csv_(delim, window.expected_size() + 64) {}

  std::string convert() {
    if (window_.failed()) throw LeavesTheShape{};
    read_whole([this] {
      skip_white_space();
      expect('[');
      skip_white_space();
    });
    for (bool first = true;; first = false) {
      bool list_ends = false;
      if (!window_.at_file_end() && static_cast<std::size_t>(end_ - pos_) < READ_AHEAD) read_more();
      read_whole([&] {
        if (!first) {
          skip_white_space();
          if (!at_end() && *pos_ == ']') {
            ++pos_;
            list_ends = true;
            return;
          }
          expect(',');
          skip_white_space();
        }
        if (at_end() || *pos_ != '{') throw LeavesTheShape{};
        read_object(first);
      });
      if (list_ends) break;
      if (first) {
        keep_names();
        for (const std::string_view name : names_) csv_.field(name);
        csv_.end_record();
      }
      write_row();
    }
    // Only white space may follow, up to the end of the file.
    for (;;) {
      skip_white_space();
      if (!at_end()) throw LeavesTheShape{};
      if (window_.at_file_end()) break;
      read_more();
    }
    if (!window_.all_valid()) throw LeavesTheShape{};
    return std::move(csv_).finish();
  }

 private:
  // The window is topped up before a record when less than this is left, so that records rarely meet
  // its end.
  static constexpr std::size_t READ_AHEAD = std::size_t{1} << 16;

  // A member's cell: its text, in the input or, where it had to be made, at an offset in made_.
  struct Cell {
    const char* text = nullptr;
    std::size_t offset = 0;
    std::size_t size = 0;
    std::size_t record = 0;  // the record that set it; older cells are empty
    bool made = false;
  };

  // Whether `p` is the end of the window; noted, because a piece that met the end may only have been
  // cut short by it.
  bool reached(const char* p) {
    if (p != end_) return false;
    met_end_ = true;
    return true;
  }
  bool at_end() { return reached(pos_); }

  // Runs `read` over one piece of the text (the opening, or one record with the comma before it). A
  // piece that leaves the shape after meeting the end of the window is read again, from its start,
  // once the window reaches further.
  template <typename Read>
  void read_whole(const Read& read) {
    const char* start = pos_;
    for (;;) {
      met_end_ = false;
      try {
        read();
        return;
      } catch (const LeavesTheShape&) {
        if (!met_end_ || window_.at_file_end()) throw;
      }
      pos_ = start;
      read_more();
      start = pos_;
    }
  }

  // Slides the window on, keeping everything from pos_.
  void read_more() {
    const char* keep = pos_;
    if (!window_.read_more(keep)) throw LeavesTheShape{};
    pos_ = keep;
    end_ = window_.end();
  }

  // The names point into the window, which moves on; from the second record on they live here.
  void keep_names() {
    name_store_.assign(names_.begin(), names_.end());
    columns_.clear();
    for (std::size_t column = 0; column < name_store_.size(); ++column) {
      names_[column] = name_store_[column];
      columns_.emplace(names_[column], column);
    }
  }

  void expect(char c) {
    if (at_end() || *pos_ != c) throw LeavesTheShape{};
    ++pos_;
  }

  void skip_white_space() {
    while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\n' || *pos_ == '\r' || *pos_ == '\t')) ++pos_;
  }

  void read_object(bool first) {
    if (first) {
      names_.clear();
      columns_.clear();
      cells_.clear();
    }
    ++record_;
    made_.clear();
    ++pos_;
    skip_white_space();
    if (!at_end() && *pos_ == '}') {
      ++pos_;
      return;
    }
    std::size_t guess = 0;
    for (;;) {
      const std::size_t column = read_name(guess, first);
      skip_white_space();
      expect(':');
      skip_white_space();
      // A repeated name keeps its column and takes the later value.
      read_value(cells_[column]);
      cells_[column].record = record_;
      guess = column + 1;
      skip_white_space();
      if (at_end()) throw LeavesTheShape{};
      if (*pos_ == '}') break;
      expect(',');
      skip_white_space();
    }
    ++pos_;
  }

  // The column of the member name at pos_. Members mostly come in column order, so the expected name
  // is compared in place first; stored names hold no quote or backslash, so a match followed by the
  // closing quote is exactly that name.
  std::size_t read_name(std::size_t guess, bool first) {
    if (at_end() || *pos_ != '"') throw LeavesTheShape{};
    if (guess < names_.size()) {
      const std::string_view expected = names_[guess];
      if (static_cast<std::size_t>(end_ - pos_) > expected.size() + 1 &&
          std::memcmp(pos_ + 1, expected.data(), expected.size()) == 0 && pos_[expected.size() + 1] == '"') {
        pos_ += expected.size() + 2;
        return guess;
      }
    }
    const char* const start = pos_ + 1;
    const char* const close = scanner_.find_special(start, end_);
    if (reached(close) || *close != '"') throw LeavesTheShape{};
    pos_ = close + 1;
    const std::string_view name(start, static_cast<std::size_t>(close - start));
    if (const auto known = columns_.find(name); known != columns_.end()) return known->second;
    if (!first) throw LeavesTheShape{};
    columns_.emplace(name, names_.size());
    names_.push_back(name);
    cells_.emplace_back();
    return names_.size() - 1;
  }

  void read_value(Cell& cell) {
    if (at_end()) throw LeavesTheShape{};
    cell.made = false;
    switch (*pos_) {
      case '"':
        read_string(cell);
        return;
      case 't':
        read_word("true", "True", cell);
        return;
      case 'f':
        read_word("false", "False", cell);
        return;
      case 'n':
        read_word("null", "", cell);
        return;
      case '{':
      case '[':
        read_nested(cell);
        return;
      default:
        read_number(cell);
        return;
    }
  }

  void read_word(std::string_view word, std::string_view shown, Cell& cell) {
    if (static_cast<std::size_t>(end_ - pos_) < word.size()) {
      met_end_ = true;
      throw LeavesTheShape{};
    }
    if (std::memcmp(pos_, word.data(), word.size()) != 0) throw LeavesTheShape{};
    pos_ += word.size();
    cell.text = shown.data();
    cell.size = shown.size();
  }

  void read_string(Cell& cell) {
    const char* const start = ++pos_;
    pos_ = scanner_.find_special(pos_, end_);
    if (!at_end() && *pos_ == '"') {
      cell.text = start;
      cell.size = static_cast<std::size_t>(pos_++ - start);
      return;
    }
    cell.offset = made_.size();
    made_.append(start, pos_);
    const StringFault fault = decode_json_string(pos_, end_, made_).fault;
    if (fault == StringFault::unterminated) met_end_ = true;
    if (fault != StringFault::none) throw LeavesTheShape{};
    set_made(cell);
  }

  // Digits as written; decimals as written where that is their printed form, else formatted. NaN,
  // Infinity and numbers beyond the double range are left to the general path.
  void read_number(Cell& cell) {
    const char* const start = pos_;
    if (*pos_ == '-') ++pos_;
    const char* const integer_start = pos_;
    if (!at_end() && *pos_ == '0') {
      ++pos_;
    } else {
      expect_digits();
    }
    const std::string_view integer_digits(integer_start, static_cast<std::size_t>(pos_ - integer_start));
    std::string_view fraction_digits;
    bool integer = true;
    bool exponent = false;
    if (!at_end() && *pos_ == '.') {
      const char* const fraction_start = ++pos_;
      expect_digits();
      fraction_digits = std::string_view(fraction_start, static_cast<std::size_t>(pos_ - fraction_start));
      integer = false;
    }
    if (!at_end() && (*pos_ == 'e' || *pos_ == 'E')) {
      ++pos_;
      if (!at_end() && (*pos_ == '+' || *pos_ == '-')) ++pos_;
      expect_digits();
      integer = false;
      exponent = true;
    }
    if (!at_end() && continues_number(*pos_)) throw LeavesTheShape{};
    const std::string_view number(start, static_cast<std::size_t>(pos_ - start));
    if (integer) {
      const std::string_view digits = number == "-0" ? number.substr(1) : number;
      cell.text = digits.data();
      cell.size = digits.size();
    } else if (!exponent && prints_as_written(integer_digits, fraction_digits)) {
      cell.text = number.data();
      cell.size = number.size();
    } else {
      double value = 0.0;
      if (std::from_chars(number.data(), number.data() + number.size(), value).ec != std::errc())
        throw LeavesTheShape{};
      cell.offset = made_.size();
      made_ += format_double(value, DoubleStyle::cell).view();
      set_made(cell);
    }
  }

  void expect_digits() {
    if (at_end() || !is_digit(*pos_)) throw LeavesTheShape{};
    while (!at_end() && is_digit(*pos_)) ++pos_;
  }

  // Arrays and objects inside a record are cells in compact JSON, made by the general parser from
  // just that value.
  void read_nested(Cell& cell) {
    std::size_t length = 0;
    JsonDocument nested;
    try {
      nested = parse_leading_json(std::string_view(pos_, static_cast<std::size_t>(end_ - pos_)), length);
    } catch (const InputFault&) {
      // The fault may lie only in the window's end.
      met_end_ = true;
      throw LeavesTheShape{};
    }
    pos_ += length;
    cell.offset = made_.size();
    CompactWriter(nested).append(made_, JsonDocument::ROOT);
    set_made(cell);
  }

  void set_made(Cell& cell) {
    cell.made = true;
    cell.size = made_.size() - cell.offset;
  }

  void write_row() {
    for (const Cell& cell : cells_) {
      if (cell.record != record_) {
        csv_.field({});
      } else if (cell.made) {
        csv_.field(std::string_view(made_).substr(cell.offset, cell.size));
      } else {
        csv_.field(std::string_view(cell.text, cell.size));
      }
    }
    csv_.end_record();
  }

  InputWindow& window_;
  const char* pos_;
  const char* end_;
  bool met_end_ = false;
  const TextScanner& scanner_;
  CsvWriter csv_;
  std::vector<std::string_view> names_;
  std::vector<std::string> name_store_;
  std::unordered_map<std::string_view, std::size_t> columns_;
  std::vector<Cell> cells_;  // one per column, for the current record
  std::size_t record_ = 0;
  std::string made_;  // cells of the current record that are not in the input as they stand
};

}  // namespace

std::optional<std::string> convert_json_table_in_one_pass(std::string_view text, char delim) {
  InputWindow window(text);
  try {
    return TableStream(window, delim).convert();
  } catch (const LeavesTheShape&) {
    return std::nullopt;
  }
}

std::optional<std::string> convert_json_file_in_one_pass(const std::filesystem::path& path, char delim,
                                                         std::size_t window_size) {
  InputWindow window(path, window_size);
  try {
    return TableStream(window, delim).convert();
  } catch (const LeavesTheShape&) {
    return std::nullopt;
  }
}

}  // namespace convert_engine::detail
