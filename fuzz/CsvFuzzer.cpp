// Delimited text: the one-column table reader (any byte-order mark, any one character as the
// separator) and the RFC 4180 table under the terms.

#include "FuzzSupport.h"
#include "data/ImportUtils.h"
#include "localization/CsvTable.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the separator and whether there is a header row; the rest is the file.
  static constexpr char32_t kSeparators[] = {U',', U';', U'\t', U'|', U'\u00A7', U'\u3001', U'"', U'\n'};
  const char32_t separator = kSeparators[data[0] & 7];
  const bool hasHeader = (data[0] & 8) != 0;
  const auto bytes = fuzzsupport::Text(data + 1, size - 1);

  const std::string text = ImportUtils::DecodeText(bytes);
  const auto rows = ImportUtils::ParseCSVText(text, separator, hasHeader);
  for (const auto& row : rows) {
    if (row.columnData1.find('"') != std::string::npos) std::abort();  // quotes group text and are never kept
  }

  std::vector<localization::CsvTable::Row> table;
  std::string error;
  if (!localization::CsvTable::Parse(text, table, error) && !table.empty()) std::abort();  // a refusal leaves no rows
  return 0;
}
