#include "csv_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Records = std::vector<std::vector<std::string>>;

Records read_all(std::string_view text, char delim) {
  convert_engine::detail::CsvReader reader(text, delim);
  std::vector<std::string_view> fields;
  Records records;
  while (reader.next_record(fields)) records.emplace_back(fields.begin(), fields.end());
  return records;
}

struct ReaderCase {
  const char* name;
  std::string_view text;
  char delim;
  Records expected;
};

const ReaderCase CASES[] = {
    {"empty text", "", ';', {}},
    {"one field, no line end", "a", ';', {{"a"}}},
    {"LF, CR and CR LF end records", "a;b\nc\rd\r\ne", ';', {{"a", "b"}, {"c"}, {"d"}, {"e"}}},
    {"final line break adds no record", "a\r\n", ';', {{"a"}}},
    {"blank lines are records without fields", "a\n\n\r\nb", ';', {{"a"}, {}, {}, {"b"}}},
    {"only delimiters give empty fields", ";;\n", ';', {{"", "", ""}}},
    {"trailing delimiter at end of text", "a;", ';', {{"a", ""}}},
    {"nothing is trimmed", " a ; b \t", ';', {{" a ", " b \t"}}},
    {"other candidates are plain characters", "a,b|c\td", ';', {{"a,b|c\td"}}},
    {"tab delimiter", "a\tb", '\t', {{"a", "b"}}},
    {"quoted delimiter", "\"a;b\";c", ';', {{"a;b", "c"}}},
    {"doubled quote in quotes", "\"a\"\"b\"", ';', {{"a\"b"}}},
    {"only a doubled quote", "\"\"\"\"", ';', {{"\""}}},
    {"empty quoted field", "\"\";x", ';', {{"", "x"}}},
    {"text after the closing quote is appended", "\"x\"y;z", ';', {{"xy", "z"}}},
    {"quote after the closing quote is ordinary", "\"a\"b\"c\";d", ';', {{"ab\"c\"", "d"}}},
    {"quote inside unquoted field", "x\"y;z\"", ';', {{"x\"y", "z\""}}},
    {"line breaks in quotes stay as stored", "\"a\r\nb\nc\rd\";e\r\nf", ';', {{"a\r\nb\nc\rd", "e"}, {"f"}}},
    {"end of text inside quotes ends the record", "a;\"b;c\nd", ';', {{"a", "b;c\nd"}}},
    {"end of text right after a doubled quote", "\"a\"\"", ';', {{"a\""}}},
    {"quoted field then line end", "\"a\"\nb", ';', {{"a"}, {"b"}}},
    {"NUL is an ordinary character", std::string_view("a\0b;c", 5), ';', {{std::string("a\0b", 3), "c"}}},
    {"non-ASCII passes through", "Müller;Größe\n", ';', {{"Müller", "Größe"}}},
};

TEST(CsvReader, ReadsTheDialect) {
  for (const ReaderCase& c : CASES) {
    EXPECT_EQ(read_all(c.text, c.delim), c.expected) << c.name;
  }
}

TEST(CsvReader, FieldsThatNeedUnquotingInOneRecordStayIntact) {
  // Several unquoted copies in one record share the scratch space, which may grow meanwhile.
  std::string text;
  Records expected(1);
  for (int i = 0; i < 200; ++i) {
    const std::string value(static_cast<std::size_t>(i), 'v');
    text += "\"" + value + "\"\"\"" + (i + 1 < 200 ? ";" : "\n");
    expected[0].push_back(value + "\"");
  }
  EXPECT_EQ(read_all(text, ';'), expected);
}

}  // namespace
