#pragma once
// Reads a delimited text file from the device into rows, keeping the first cell of each row: a
// utility for one-column tables (a list of identifiers, for example). Double quotes group text and
// are never kept; carriage returns are dropped, so either line ending gives the same rows.

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct CSVDataRow {
  std::string columnData1;  // the row's first cell, trimmed
};

class ImportUtils : public engine::Component {
 public:
  static constexpr int CSV_COLUMN_DATA_1 = 0;
  static constexpr int CSV_TABLE_NUM_COLUMNS = 1;

  // Reads the file (UTF-8, or the UTF-16/UTF-32 encoding its byte-order mark names). A file that
  // cannot be read gives no rows, an error line and, when asked, the reason in *error.
  // The separator is one character, which need not be ASCII ('\t', ';', U'§'). Cells are trimmed of
  // white space as Unicode counts it (a no-break space too).
  static std::vector<CSVDataRow> ImportCSVFile(const std::string& filename, char32_t separator, bool hasHeader,
                                               std::string* error = nullptr);
  // The same table from text already in memory (UTF-8).
  static std::vector<CSVDataRow> ParseCSVText(std::string_view text, char32_t separator, bool hasHeader);
  // The one character that UTF-8 text holds, or nullopt when it holds none or more than one.
  static std::optional<char32_t> OneCharacter(std::string_view utf8);
  static void AddRowToDataTable(std::vector<CSVDataRow>& table, const std::vector<std::string>& row);
  // Text in UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 and UTF-32 ones are decoded.
  static std::string DecodeText(std::string_view bytes);
};
