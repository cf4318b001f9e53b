#include "number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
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

}  // namespace
}  // namespace convert_engine::detail
