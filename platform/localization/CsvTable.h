#pragma once
// A comma-separated table read by the rules of RFC 4180: quoted fields may hold commas, doubled quotes
// and line breaks; lines end in LF or CRLF; a leading UTF-8 byte-order mark is skipped.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace localization {

class CsvTable {
 public:
  using Row = std::vector<std::string>;

  // Parses text into rows. Returns false and sets error (with the line number) on an unterminated quoted
  // field or text after a closing quote; rows then holds nothing. Completely empty lines are skipped.
  static bool Parse(std::string_view text, std::vector<Row>& rows, std::string& error);
};

}  // namespace localization
