#include "number_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace convert_engine::detail {

namespace {

// Decimal exponents of the leading digit that are written without exponent: 0.0001 up to below 1e16.
constexpr int PLAIN_FROM = -4;
constexpr int PLAIN_BELOW = 16;

DoubleText literal(std::string_view text) {
  DoubleText out{};
  std::memcpy(out.chars.data(), text.data(), text.size());
  out.size = text.size();
  return out;
}

}  // namespace

DoubleText format_double(double value, DoubleStyle style) {
  const bool json = style == DoubleStyle::json;
  if (std::isnan(value)) return literal(json ? "NaN" : "nan");
  if (std::isinf(value)) {
    if (value > 0) return literal(json ? "Infinity" : "inf");
    return literal(json ? "-Infinity" : "-inf");
  }
  if (value == 0) return literal(std::signbit(value) ? "-0.0" : "0.0");

  // The scientific form carries the shortest round-trip digits and already has the exponent layout we
  // want ("1e-05", "1.5e+16"); the plain form is laid out from its digits and exponent.
  DoubleText scientific{};
  char* const sci_begin = scientific.chars.data();
  char* const sci_end =
      std::to_chars(sci_begin, sci_begin + scientific.chars.size(), value, std::chars_format::scientific).ptr;
  scientific.size = static_cast<std::size_t>(sci_end - sci_begin);
  // "-d.ddde-05": the 'e' is followed by a sign and two or three digits.
  const char* e = sci_end - 4;
  if (*e != 'e') --e;
  int exponent = 0;
  for (const char* p = e + 2; p != sci_end; ++p) exponent = exponent * 10 + (*p - '0');
  if (e[1] == '-') exponent = -exponent;
  if (exponent < PLAIN_FROM || exponent >= PLAIN_BELOW) return scientific;

  const bool negative = *sci_begin == '-';
  const char* const lead = sci_begin + (negative ? 1 : 0);  // the first significant digit
  const char* const rest = lead + 1 == e ? e : lead + 2;    // the digits after the point, up to e
  const auto rest_count = static_cast<std::size_t>(e - rest);

  DoubleText out{};
  char* p = out.chars.data();
  if (negative) *p++ = '-';
  if (exponent >= 0) {
    // The leading digit and `exponent` more before the point, padded with zeros; the rest after it.
    const auto more = static_cast<std::size_t>(exponent);
    const std::size_t copied = std::min(more, rest_count);
    *p++ = *lead;
    p = std::copy(rest, rest + copied, p);
    p = std::fill_n(p, more - copied, '0');
    *p++ = '.';
    if (rest_count > more) {
      p = std::copy(rest + more, e, p);
    } else {
      *p++ = '0';
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    p = std::fill_n(p, -exponent - 1, '0');
    *p++ = *lead;
    p = std::copy(rest, e, p);
  }
  out.size = static_cast<std::size_t>(p - out.chars.data());
  return out;
}

bool prints_as_written(std::string_view integer, std::string_view fraction) {
  // Digits that a double holds exactly: any decimal of this many significant digits reads back as itself.
  constexpr std::size_t EXACT_DIGITS = 15;
  if (fraction.empty() || integer.empty()) return false;
  if (fraction == "0") return integer.size() <= EXACT_DIGITS;
  if (fraction.back() == '0') return false;
  if (integer == "0") {
    const std::size_t zeros = fraction.find_first_not_of('0');
    return zeros <= 3 && fraction.size() - zeros <= EXACT_DIGITS;
  }
  return integer.size() + fraction.size() <= EXACT_DIGITS;
}

}  // namespace convert_engine::detail
