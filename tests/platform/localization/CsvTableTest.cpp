/*
 * Checks the splitting of CSV text into rows of fields. Well-formed texts run as one parameterised
 * test that compares the whole row list, and malformed ones must return false, name the line and
 * leave no rows.
 */
#include "localization/CsvTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using localization::CsvTable;
using Rows = std::vector<CsvTable::Row>;

struct CsvCase {
  const char* name;
  std::string text;
  Rows rows;
};

class CsvTableCases : public testing::TestWithParam<CsvCase> {};

TEST_P(CsvTableCases, Parses) {
  Rows rows;
  std::string error;
  ASSERT_TRUE(CsvTable::Parse(GetParam().text, rows, error)) << error;
  EXPECT_EQ(rows, GetParam().rows);
}

// The byte order mark must not become part of the first field, or "Key" would not match. A hex
// escape runs on while hex digits follow, so \xBF may be followed directly by K but not by a
// letter from A to F. Commas separate fields: "A,," has three, and "," has two empty ones.
const CsvCase kCsvCases[] = {
    {"Plain", "Key,English\nA,Hello\n", {{"Key", "English"}, {"A", "Hello"}}},
    {"NoFinalLineBreak", "Key,English\nA,Hello", {{"Key", "English"}, {"A", "Hello"}}},
    {"CrLf", "Key,English\r\nA,Hello\r\n", {{"Key", "English"}, {"A", "Hello"}}},
    {"ByteOrderMark", "\xEF\xBB\xBFKey,English\nA,Hi\n", {{"Key", "English"}, {"A", "Hi"}}},
    {"QuotedComma", "A,\"one, two\",x\n", {{"A", "one, two", "x"}}},
    {"DoubledQuotes", "A,\"say \"\"hi\"\"\"\n", {{"A", "say \"hi\""}}},
    {"LineBreakInsideQuotes", "A,\"first\nsecond\"\r\nB,c\n", {{"A", "first\nsecond"}, {"B", "c"}}},
    {"CrLfInsideQuotesIsKept", "A,\"x\r\ny\"\n", {{"A", "x\r\ny"}}},
    {"EmptyFields", "A,,\n,\n", {{"A", "", ""}, {"", ""}}},
    {"QuotedEmptyField", "A,\"\"\n", {{"A", ""}}},
    {"EmptyLinesAreSkipped", "A,b\n\n\r\nC,d\n", {{"A", "b"}, {"C", "d"}}},
    {"QuoteInsideUnquotedFieldIsText", "A,5\" screen\n", {{"A", "5\" screen"}}},
    {"Utf8Text", "A,\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA9\n", {{"A", "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA9"}}},
    {"Empty", "", {}},
};

// A case prints as its name (the test name too), never as the bytes of the struct.
[[maybe_unused]] void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }
// The name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, CsvTableCases, testing::ValuesIn(kCsvCases),
                         [](const testing::TestParamInfo<CsvCase>& info) { return std::string(info.param.name); });

TEST(CsvTable, MalformedTextIsRefusedWithItsLine) {
  const std::pair<std::string, std::string> cases[] = {
      {"Key,English\nA,\"never closed\nB,x\n", "quoted field opened on line 2 is not closed"},
      {"Key,English\nA,\"x\"y\n", "unexpected character after a closing quote on line 2"},
  };
  for (const auto& [text, expected] : cases) {
    Rows rows;
    std::string error;
    EXPECT_FALSE(CsvTable::Parse(text, rows, error));
    EXPECT_EQ(error, expected);
    // The header row was complete before the error, yet it is not handed out either.
    EXPECT_TRUE(rows.empty());
  }
}

}  // namespace
