#include "number_format.h"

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
  scientific.size = static_cast<std::size_t>(std::to_chars(scientific.chars.data(),
                                                           scientific.chars.data() + scientific.chars.size(),
                                                           value, std::chars_format::scientific)
                                                 .ptr -
                                             scientific.chars.data());
  const std::string_view sci = scientific.view();
  const std::size_t e_at = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e_at + 2, sci.data() + sci.size(), exponent);
  if (sci[e_at + 1] == '-') exponent = -exponent;
  if (exponent < PLAIN_FROM || exponent >= PLAIN_BELOW) return scientific;

  char digits[20];
  std::size_t digit_count = 0;
  const bool negative = sci[0] == '-';
  for (std::size_t i = negative ? 1 : 0; i < e_at; ++i) {
    if (sci[i] != '.') digits[digit_count++] = sci[i];
  }

  DoubleText out{};
  char* p = out.chars.data();
  if (negative) *p++ = '-';
  if (exponent >= 0) {
    const auto whole = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < whole; ++i) *p++ = i < digit_count ? digits[i] : '0';
    *p++ = '.';
    if (digit_count <= whole) *p++ = '0';
    for (std::size_t i = whole; i < digit_count; ++i) *p++ = digits[i];
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > exponent; --i) *p++ = '0';
    for (std::size_t i = 0; i < digit_count; ++i) *p++ = digits[i];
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
