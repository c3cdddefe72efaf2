/*
 * Splits CSV text into rows in one pass, steered by two flags: quoted holds inside a quoted field,
 * wasQuoted from its closing quote to the next separator. endField and endRow move the finished
 * text out and clear the state for what follows. Spaces are kept, and rows may differ in length.
 */
#include "localization/CsvTable.h"

namespace localization {

bool CsvTable::Parse(std::string_view text, std::vector<Row>& rows, std::string& error) {
  rows.clear();
  error.clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  Row row;
  std::string field;
  bool quoted = false;      // inside a quoted field
  bool wasQuoted = false;   // the current field was quoted and its closing quote has been read
  bool rowHasContent = false;
  std::size_t line = 1;
  std::size_t quoteLine = 0;

  auto endField = [&] {
    row.push_back(std::move(field));
    field.clear();
    wasQuoted = false;
  };
  auto endRow = [&] {
    endField();
    // A line with nothing on it is not a row; a line of empty fields ("," or "\"\"") is.
    if (rowHasContent || row.size() > 1) rows.push_back(std::move(row));
    row.clear();
    rowHasContent = false;
  };

  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"') {
        // Two quotes inside a quoted field stand for one, so "a""b" reads as a"b.
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          quoted = false;
          wasQuoted = true;
        }
      } else {
        if (c == '\n') ++line;
        field += c;
      }
      continue;
    }
    if (c == ',') {
      endField();
      rowHasContent = true;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      // Steps onto the LF, so that CRLF ends one row and counts as one line.
      if (c == '\r') ++i;
      endRow();
      ++line;
    } else if (c == '"' && field.empty() && !wasQuoted) {
      quoted = true;
      rowHasContent = true;
      // Remembered because line moves on while the unclosed field swallows the rest.
      quoteLine = line;
    } else if (wasQuoted) {
      error = "unexpected character after a closing quote on line " + std::to_string(line);
      rows.clear();
      return false;
    } else {
      field += c;
      rowHasContent = true;
    }
  }
  if (quoted) {
    error = "quoted field opened on line " + std::to_string(quoteLine) + " is not closed";
    rows.clear();
    return false;
  }
  // Closes a last row that has no line break; after "a,b\n" nothing is pending.
  if (rowHasContent || !field.empty() || !row.empty()) endRow();
  return true;
}

}  // namespace localization
