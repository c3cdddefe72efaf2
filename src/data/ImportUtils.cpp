#include "data/ImportUtils.h"

#include "engine/FileUtil.h"
#include "engine/Log.h"

#include <cstdint>

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSpace(text[begin])) ++begin;
  while (end > begin && IsSpace(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::uint32_t Unit(std::string_view bytes, size_t i, size_t width, bool bigEndian) {
  std::uint32_t value = 0;
  for (size_t k = 0; k < width; ++k) {
    const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : width - 1 - k)]);
    value = (value << 8) | b;
  }
  return value;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = Unit(bytes, i, 2, bigEndian);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = Unit(bytes, i + 2, 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    AppendUtf8(out, cp);
  }
  return out;
}

std::string DecodeUtf32(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4) AppendUtf8(out, Unit(bytes, i, 4, bigEndian));
  return out;
}

}  // namespace

std::string ImportUtils::DecodeText(std::string_view bytes) {
  auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return std::string(bytes.substr(3));
  if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(bytes.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), true);
  if (starts("\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), false);
  if (starts("\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

void ImportUtils::AddRowToDataTable(std::vector<CSVDataRow>& table, const std::vector<std::string>& row) {
  CSVDataRow data;
  if (static_cast<int>(row.size()) > CSV_COLUMN_DATA_1) data.columnData1 = row[CSV_COLUMN_DATA_1];
  table.push_back(std::move(data));
}

std::vector<CSVDataRow> ImportUtils::ParseCSVText(std::string_view text, char separator, bool hasHeader) {
  std::vector<CSVDataRow> table;
  std::vector<std::string> row;
  std::string buffer;
  bool quoted = false;
  int line = 0;
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == separator && !quoted) {
      row.push_back(Trim(buffer));
      buffer.clear();
      continue;
    }
    if (c == '\n' && !quoted) {
      row.push_back(Trim(buffer));
      buffer.clear();
      if (!(line == 0 && hasHeader)) AddRowToDataTable(table, row);
      row.clear();
      quoted = false;
      ++line;
      continue;
    }
    if (c == '\r' || c == '"') continue;
    buffer += (c == '\n') ? ' ' : c;
  }
  row.push_back(Trim(buffer));
  AddRowToDataTable(table, row);
  return table;
}

std::vector<CSVDataRow> ImportUtils::ImportCSVFile(const std::string& filename, char separator, bool hasHeader,
                                                   std::string* error) {
  engine::Log::Info("Import CSV File");
  std::string bytes;
  std::string reason;
  if (!engine::ReadTextFile(filename, bytes, &reason)) {
    engine::Log::Error("ImportUtils::ImportCSVFile(): " + reason);
    if (error) *error = reason;
    return {};
  }
  return ParseCSVText(DecodeText(bytes), separator, hasHeader);
}
