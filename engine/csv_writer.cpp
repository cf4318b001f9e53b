#include "csv_writer.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORDOLA_CSV_WRITER_SSE2 1
#endif

namespace convert_engine::detail {

CsvWriter::CsvWriter(char delim, std::size_t expected_size) : out_(expected_size), delim_(delim) {
  for (const char c : {delim, '"', '\r', '\n'}) needs_quotes_[static_cast<unsigned char>(c)] = true;
}

// Most cells are a few bytes. They are copied first and checked where they now lie, in the output,
// which always has room beyond them: so whole 16-byte loads are safe, and the bytes past the cell
// are masked off.
inline bool CsvWriter::needs_quotes(const char* copy, std::size_t size) const {
#ifdef ORDOLA_CSV_WRITER_SSE2
  const __m128i delim = _mm_set1_epi8(delim_);
  const __m128i quote = _mm_set1_epi8('"');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  for (std::size_t at = 0; at < size; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(copy + at));
    const __m128i hits =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, delim), _mm_cmpeq_epi8(bytes, quote)),
                     _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (size - at < 16) mask &= (1u << (size - at)) - 1;
    if (mask != 0) return true;
  }
  return false;
#else
  for (std::size_t i = 0; i < size; ++i) {
    if (needs_quotes_[static_cast<unsigned char>(copy[i])]) return true;
  }
  return false;
#endif
}

char* CsvWriter::write_quoted(char* out, std::string_view text) const {
  *out++ = '"';
  for (const char c : text) {
    *out++ = c;
    if (c == '"') *out++ = '"';
  }
  *out++ = '"';
  return out;
}

char* CsvWriter::write_cell(char* out, std::string_view text) const {
  char* const end = OutputBuffer::copy(out, text);
  return needs_quotes(out, text.size()) ? write_quoted(out, text) : end;
}

void CsvWriter::field(std::string_view text) {
  // Room for the delimiter, the text with every byte a doubled quote, two quotes and the scan.
  char* out = out_.room(cell_bound(text.size()) + SCAN_SLACK);
  if (fields_++ > 0) *out++ = delim_;
  out_.commit(write_cell(out, text));
}

void CsvWriter::record(const std::vector<std::string_view>& fields) {
  std::size_t bound = SCAN_SLACK + 4;
  for (const std::string_view text : fields) bound += cell_bound(text.size());
  char* const start = out_.room(bound);
  char* out = start;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) *out++ = delim_;
    out = write_cell(out, fields[i]);
  }
  if (out == start && fields.size() == 1) out = OutputBuffer::copy(out, "\"\"");
  out = OutputBuffer::copy(out, "\r\n");
  out_.commit(out);
  record_start_ = out_.size();
  fields_ = 0;
}

void CsvWriter::end_record() {
  if (fields_ == 1 && out_.size() == record_start_) out_.append("\"\"");
  out_.append("\r\n");
  record_start_ = out_.size();
  fields_ = 0;
}

}  // namespace convert_engine::detail
