#include "number_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace convert_engine::detail {
namespace {

struct DoubleCase {
  double value;
  std::string_view cell;
  std::string_view json;
};

constexpr double INF = std::numeric_limits<double>::infinity();

constexpr DoubleCase DOUBLE_CASES[] = {
    // Plain form: always a point and a digit after it.
    {1.5, "1.5", "1.5"},
    {-1.5, "-1.5", "-1.5"},
    {1.0, "1.0", "1.0"},
    {100000.0, "100000.0", "100000.0"},
    {0.1, "0.1", "0.1"},
    {1.0 / 3.0, "0.3333333333333333", "0.3333333333333333"},
    {123.456, "123.456", "123.456"},
    {0.0001, "0.0001", "0.0001"},
    {0.00012345, "0.00012345", "0.00012345"},
    {1e15, "1000000000000000.0", "1000000000000000.0"},
    {9999999999999998.0, "9999999999999998.0", "9999999999999998.0"},
    {1234567890123456.7, "1234567890123456.8", "1234567890123456.8"},
    // Exponent form below 0.0001 and from 1e16 on, with at least two exponent digits.
    {1e16, "1e+16", "1e+16"},
    {1.5e16, "1.5e+16", "1.5e+16"},
    {0.00001, "1e-05", "1e-05"},
    {-0.000012, "-1.2e-05", "-1.2e-05"},
    {1e100, "1e+100", "1e+100"},
    {5e-324, "5e-324", "5e-324"},
    {1.7976931348623157e308, "1.7976931348623157e+308", "1.7976931348623157e+308"},
    // Zero keeps its sign; NaN and the infinities are written differently in cells and in JSON.
    {0.0, "0.0", "0.0"},
    {-0.0, "-0.0", "-0.0"},
    {std::numeric_limits<double>::quiet_NaN(), "nan", "NaN"},
    {INF, "inf", "Infinity"},
    {-INF, "-inf", "-Infinity"},
};

TEST(FormatDouble, CellAndJsonForms) {
  for (const DoubleCase& row : DOUBLE_CASES) {
    EXPECT_EQ(format_double(row.value, DoubleStyle::cell).view(), row.cell) << "cell form of " << row.cell;
    EXPECT_EQ(format_double(row.value, DoubleStyle::json).view(), row.json) << "JSON form of " << row.json;
  }
}

// Every form written must read back as the same double, across the whole range of exponents.
TEST(FormatDouble, ReadsBackExactly) {
  for (double value = 1.2345678901234567e-300; value < 1e300; value *= 7.3) {
    for (const double signed_value : {value, -value}) {
      const std::string text(format_double(signed_value, DoubleStyle::cell).view());
      EXPECT_EQ(std::stod(text), signed_value) << text;
    }
  }
}

// The fast path copies a number's text when that is what formatting would give anyway; on generated
// decimals it must agree with parsing and formatting every time it says so.
TEST(PrintsAsWritten, AgreesWithParsingAndFormatting) {
  std::mt19937 random(11);
  const auto digits = [&](std::size_t count, bool leading_zero_allowed) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
      text += static_cast<char>('0' + (i == 0 && !leading_zero_allowed ? 1 + random() % 9 : random() % 10));
    }
    return text;
  };
  std::size_t copied = 0;
  for (int round = 0; round < 200'000; ++round) {
    const std::string integer = random() % 3 == 0 ? "0" : digits(1 + random() % 17, false);
    std::string fraction = random() % 3 == 0 ? std::string(random() % 6, '0') : std::string();
    fraction += digits(1 + random() % 17, true);
    if (!prints_as_written(integer, fraction)) continue;
    ++copied;
    std::string number = random() % 4 == 0 ? "-" : "";
    number += integer;
    number += '.';
    number += fraction;
    double value = 0.0;
    std::from_chars(number.data(), number.data() + number.size(), value);
    ASSERT_EQ(format_double(value, DoubleStyle::cell).view(), number);
  }
  EXPECT_GT(copied, 20'000u) << "the fast path should take most short decimals";
}

TEST(PrintsAsWritten, RefusesWhatFormattingWouldChange) {
  struct Parts {
    std::string_view integer;
    std::string_view fraction;
  };
  for (const Parts number :
       {Parts{"1", "50"}, Parts{"0", "00001"}, Parts{"0", "00000"}, Parts{"1000000000000000", "0"},
        Parts{"0", "1234567890123456"}, Parts{"12345678", "123456789"}}) {
    EXPECT_FALSE(prints_as_written(number.integer, number.fraction))
        << number.integer << "." << number.fraction;
  }
  for (const Parts number : {Parts{"1", "5"}, Parts{"0", "0"}, Parts{"100000", "0"}, Parts{"0", "0001"},
                             Parts{"47", "857142857143"}}) {
    EXPECT_TRUE(prints_as_written(number.integer, number.fraction))
        << number.integer << "." << number.fraction;
  }
}

}  // namespace
}  // namespace convert_engine::detail
