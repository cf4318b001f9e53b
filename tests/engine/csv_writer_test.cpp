#include "csv_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace convert_engine::detail {
namespace {

struct RecordsCase {
  std::string_view name;
  char delim;
  std::vector<std::vector<std::string_view>> records;
  std::string_view expected;
};

const RecordsCase RECORDS_CASES[] = {
    {"plain fields", ';', {{"a", "b c", "1.5"}, {"x", "", "z"}}, "a;b c;1.5\r\nx;;z\r\n"},
    {"delimiter quotes", ';', {{"a;b", "c"}}, "\"a;b\";c\r\n"},
    {"other delimiters do not", ';', {{"a,b", "c|d", "e\tf"}}, "a,b;c|d;e\tf\r\n"},
    {"comma as delimiter", ',', {{"a,b", "c;d"}}, "\"a,b\",c;d\r\n"},
    {"quote doubled", ';', {{"say \"hi\"", "\""}}, "\"say \"\"hi\"\"\";\"\"\"\"\r\n"},
    {"line breaks quote", ';', {{"a\nb", "c\rd", "e\r\nf"}}, "\"a\nb\";\"c\rd\";\"e\r\nf\"\r\n"},
    {"spaces and umlauts stay bare", ';', {{" M\xC3\xBCller ", "\xC3\x9F"}}, " M\xC3\xBCller ;\xC3\x9F\r\n"},
    {"one empty field is two quotes", ';', {{""}, {"x"}, {""}}, "\"\"\r\nx\r\n\"\"\r\n"},
    {"two empty fields are a delimiter", ';', {{"", ""}}, ";\r\n"},
    {"no fields is an empty line", ';', {{}, {}}, "\r\n\r\n"},
};

TEST(CsvWriter, Records) {
  for (const RecordsCase& row : RECORDS_CASES) {
    std::string out;
    CsvWriter csv(out, row.delim);
    for (const auto& record : row.records) {
      for (const std::string_view field : record) csv.field(field);
      csv.end_record();
    }
    EXPECT_EQ(out, row.expected) << row.name;
  }
}

// The writer appends: the "" rule looks at the current record only, not at what came before.
TEST(CsvWriter, AppendsAfterExistingText) {
  std::string out = "head\r\n";
  CsvWriter csv(out, ';');
  csv.field("");
  csv.end_record();
  EXPECT_EQ(out, "head\r\n\"\"\r\n");
}

}  // namespace
}  // namespace convert_engine::detail
