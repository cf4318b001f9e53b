// An output string written through a raw pointer, for writers that emit hundreds of megabytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>

namespace convert_engine::detail {

// The writer asks for room for a bounded piece, writes it through the pointer and commits the end.
// The string's size runs only a small chunk ahead of what is written, so the zeroes std::string
// insists on are written while the chunk is in cache, and the memory beyond stays untouched.
class OutputBuffer {
 public:
  explicit OutputBuffer(std::size_t expected_size) { text_.reserve(expected_size); }

  // Where to write at least `size` more bytes.
  char* room(std::size_t size) {
    if (text_.size() - used_ < size) text_.resize(used_ + std::max(size, CHUNK));
    return text_.data() + used_;
  }

  // Marks everything before `end` (a pointer into the last room) as written.
  void commit(const char* end) { used_ = static_cast<std::size_t>(end - text_.data()); }

  void append(std::string_view piece) { commit(copy(room(piece.size()), piece)); }

  std::string finish() && {
    text_.resize(used_);
    return std::move(text_);
  }

  static char* copy(char* out, std::string_view piece) {
    std::char_traits<char>::copy(out, piece.data(), piece.size());
    return out + piece.size();
  }

 private:
  static constexpr std::size_t CHUNK = std::size_t{1} << 18;
  std::string text_;
  std::size_t used_ = 0;
};

}  // namespace convert_engine::detail
