#include "utf8.h"

#include <gtest/gtest.h>

namespace {

using convert_engine::detail::first_invalid_utf8;
using convert_engine::detail::invalid_utf8_message;

struct ValidityCase {
  const char* name;
  std::string_view bytes;
  std::size_t first_bad;
};

const ValidityCase VALIDITY[] = {
    {"empty", "", 0},
    {"ASCII", "abc", 3},
    {"two, three and four bytes", "\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80", 9},
    {"highest code point", "\xF4\x8F\xBF\xBF", 4},
    {"Windows-1252 u-umlaut", "Gr\xFC\xDF", 2},
    {"lone continuation byte", "a\x80", 1},
    {"overlong two bytes", "a\xC0\xAF", 1},
    {"overlong three bytes", "\xE0\x80\xAF", 0},
    {"overlong four bytes", "\xF0\x80\x80\xAF", 0},
    {"surrogate", "ab\xED\xA0\x80", 2},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"lead byte F5", "\xF5\x80\x80\x80", 0},
    {"three-byte lead before ASCII", "x\xE4y", 1},
    {"cut at the end", "ok\xE2\x82", 2},
};

TEST(Utf8, FindsTheStartOfTheFirstInvalidSequence) {
  for (const ValidityCase& c : VALIDITY) {
    EXPECT_EQ(first_invalid_utf8(c.bytes), c.first_bad) << c.name;
  }
}

struct MessageCase {
  const char* name;
  std::string_view bytes;
  const char* hint;
  std::string_view expected;
};

const MessageCase MESSAGES[] = {
    {"Windows-1252 on line 2", "Name;Ort\nM\xFCller;Gr\xFC\xDF", "CSV UTF-8",
     "Die Datei ist nicht UTF-8-kodiert: ungueltiges Byte 0xFC an Position 10 (Zeile 2). "
     "Vermutlich ANSI/Windows-1252 - bitte als \"CSV UTF-8\" speichern."},
    {"CR LF and lone CR count as one line each", "a\r\nb\rc\n\xE4", "UTF-8",
     "Die Datei ist nicht UTF-8-kodiert: ungueltiges Byte 0xE4 an Position 7 (Zeile 4). "
     "Vermutlich ANSI/Windows-1252 - bitte als \"UTF-8\" speichern."},
    {"UTF-16 with byte-order mark", "\xFF\xFE[\0", "UTF-8",
     "Die Datei ist nicht UTF-8-kodiert: ungueltiges Byte 0xFF an Position 0 (Zeile 1). "
     "Vermutlich UTF-16 (\"Unicode\") - bitte als \"UTF-8\" speichern."},
    {"cut in the middle of a character", "[\"\xE2\x82", "UTF-8",
     "Die Datei ist nicht UTF-8-kodiert: ungueltiges Byte 0xE2 an Position 2 (Zeile 1). "
     "Die Datei endet mitten in einem Zeichen, vermutlich ist sie abgeschnitten - bitte als \"UTF-8\" "
     "speichern."},
};

TEST(Utf8, MessageNamesByteOffsetLineAndCause) {
  for (const MessageCase& c : MESSAGES) {
    EXPECT_EQ(invalid_utf8_message(c.bytes, first_invalid_utf8(c.bytes), c.hint), c.expected) << c.name;
  }
}

}  // namespace
