// The CSV table reader: first cells only, quotes never kept, line endings, headers, encodings.

#include "data/ImportUtils.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows are compared as a plain list of their first cells, which also checks their number and
// order; the other columns are not looked at.
std::vector<std::string> FirstCells(const std::vector<CSVDataRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.columnData1);
  return out;
}

// The separator is a code point, not a byte, because some cases use separators that take two or
// four bytes in UTF-8.
struct CsvCase {
  const char* name;
  std::string text;
  char32_t separator;
  bool header;
  std::vector<std::string> rows;
};

// A line feed outside quotes starts a new row even if nothing follows it: "a\nb\n" gives "a", "b"
// and "", and an empty text gives one empty row. String literals are split after hex escapes
// because a letter such as "a" or "c" would be read as another hex digit.
TEST(ImportUtilsTest, Rows) {
  const CsvCase table[] = {
      {"first cells only", "a,b,c\nd,e\nf", ',', false, {"a", "d", "f"}},
      {"header skipped", "Id,Name\nx,1\ny,2", ',', true, {"x", "y"}},
      {"final line feed adds an empty row", "a\nb\n", ',', false, {"a", "b", ""}},
      {"one line without line feed is kept with a header", "only", ',', true, {"only"}},
      {"cells trimmed", "  a  ;b\n\t c\t;d", ';', false, {"a", "c"}},
      {"quotes never kept", "\"a,b\",c\n\"say \"\"hi\"\"\"", ',', false, {"a,b", "say hi"}},
      {"line feed inside quotes becomes a space", "\"one\ntwo\",x\nnext", ',', false, {"one two", "next"}},
      {"carriage returns dropped", "a\r\nb\r\nc", ',', false, {"a", "b", "c"}},
      {"other separator", "a|b\nc|d", '|', false, {"a", "c"}},
      {"empty file", "", ',', false, {""}},
      // White space as Unicode counts it: no-break, ideographic and thin spaces go, inner ones stay.
      {"no-break spaces trimmed", "\xC2\xA0" "a\xC2\xA0" "b\xC2\xA0,x\n\xE3\x80\x80" "c\xE2\x80\x89", ',', false,
       {"a\xC2\xA0" "b", "c"}},
      {"only white space", "\xC2\xA0 \t\xE2\x80\xAF,x", ',', false, {""}},
      {"non-ASCII separator", "a\xC2\xA7" "b\nc\xC2\xA7" "d", U'\u00A7', false, {"a", "c"}},
      // U+00AC and U+00EC end in the same byte; only the whole character separates.
      {"separator is a whole character", "\xC3\xAC" "x\xC2\xAC" "y", U'\u00AC', false, {"\xC3\xAC" "x"}},
      {"separator outside the basic plane", "a\xF0\x9F\x93\x8E" "b", U'\U0001F4CE', false, {"a"}},
      {"bytes that are no UTF-8 are kept", "\xFF" "a\xC3,b", ',', false, {"\xFF" "a\xC3"}},
  };
  for (const auto& c : table) {
    EXPECT_EQ(FirstCells(ImportUtils::ParseCSVText(c.text, c.separator, c.header)), c.rows) << c.name;
  }
  // A carriage return before the line feed must not count as a line end of its own, which would
  // add a row.
  EXPECT_EQ(ImportUtils::ParseCSVText("a\r\nb", ',', false).size(), ImportUtils::ParseCSVText("a\nb", ',', false).size());
}

TEST(ImportUtilsTest, ReadsFilesInTheEncodingTheirMarkNames) {
  engine::Log::SetTerminalEnabled(false);
  engine::LogCapture log;
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("catalive-csv-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  using namespace std::string_literals;
  // All four files hold the same two rows, and the UTF-16 ones must come out as UTF-8 too. Those
  // two need the s suffix: they contain zero bytes, and a string built from a plain literal would
  // end at the first one. They are split before digits because "\01" would be a single octal
  // escape.
  const std::pair<const char*, std::string> files[] = {
      {"plain.csv", "K\xC3\xBC" "che,1\nStra\xC3\x9F" "e,2"},
      {"utf8bom.csv", "\xEF\xBB\xBF" "K\xC3\xBC" "che,1\nStra\xC3\x9F" "e,2"},
      {"utf16le.csv", "\xFF\xFE" "K\0\xFC\0" "c\0h\0e\0,\0" "1\0\n\0S\0t\0r\0a\0\xDF\0" "e\0,\0" "2\0"s},
      {"utf16be.csv", "\xFE\xFF" "\0K\0\xFC\0" "c\0h\0e\0,\0" "1\0\n\0S\0t\0r\0a\0\xDF\0" "e\0,\0" "2"s},
  };
  for (const auto& [name, bytes] : files) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(engine::WriteFileAtomically(path, bytes));
    EXPECT_EQ(FirstCells(ImportUtils::ImportCSVFile(path, ',', false)),
              (std::vector<std::string>{"K\xC3\xBC" "che", "Stra\xC3\x9F" "e"}))
        << name;
  }
  // One message for each file read so far; the missing file comes later.
  EXPECT_EQ(log.Count("Import CSV File"), 4u);
  std::string error;
  // A file that cannot be opened gives no rows at all, unlike an empty text, which gives one empty
  // row.
  EXPECT_TRUE(ImportUtils::ImportCSVFile((dir / "missing.csv").string(), ',', false, &error).empty());
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(log.ContainsFragment("ImportUtils::ImportCSVFile(): cannot open"));
  std::filesystem::remove_all(dir);
}

}  // namespace
