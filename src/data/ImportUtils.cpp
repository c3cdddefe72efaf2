/*
 * Turns the bytes of a delimited file into rows that keep the first cell. The bytes are first
 * brought to UTF-8 according to their byte-order mark, then walked one character at a time, with
 * quotes switching separators and line ends off. Decoding, trimming and the separator test share
 * one UTF-8 reader, which steps over a malformed byte singly, so a scan moves forward on bad input
 * too. The functions keep no state between calls.
 */
#include "data/ImportUtils.h"

#include "engine/FileUtil.h"
#include "engine/Log.h"

#include <cstdint>

namespace {

// A byte that starts no valid UTF-8 sequence stands for itself and matches nothing.
constexpr char32_t kNotACharacter = 0xFFFFFFFF;

// For a malformed sequence the length is 1, so callers advance by one byte and can still copy that
// byte unchanged.
struct Character {
  char32_t code;
  size_t length;  // bytes
};

// The UTF-8 sequence at text[i] (overlong forms, surrogates and values past U+10FFFF are not characters).
Character CharacterAt(std::string_view text, size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  if (lead < 0x80) return {lead, 1};
  size_t length = 0;
  char32_t code = 0;
  // C0 and C1 are left out because they could only start overlong two-byte forms; that is why the
  // overlong test below covers just lengths 3 and 4.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, code = lead & 0x07;
  } else {
    return {kNotACharacter, 1};
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > text.size()) return {kNotACharacter, 1};
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return {kNotACharacter, 1};
    // Each continuation byte adds six bits: C2 A7 starts as 0x02 and becomes 0x80 | 0x27 = 0xA7,
    // the section sign.
    code = (code << 6) | (next & 0x3F);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  if (overlong || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return {kNotACharacter, 1};
  return {code, length};
}

// White space as Unicode counts it, so a no-break space or an ideographic space around a cell goes too.
bool IsSpace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
         c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// Walks whole characters because white space may take several bytes. Text that is all white space
// gives an empty string; malformed bytes count as content and stay.
std::string Trim(const std::string& text) {
  size_t begin = std::string::npos;
  size_t end = 0;
  for (size_t i = 0; i < text.size();) {
    const Character c = CharacterAt(text, i);
    if (!IsSpace(c.code)) {
      if (begin == std::string::npos) begin = i;
      // Moves past each non-space character, so inner spaces are kept and only the trailing ones
      // fall outside the range.
      end = i + c.length;
    }
    i += c.length;
  }
  return begin == std::string::npos ? std::string() : text.substr(begin, end - begin);
}

void AppendUtf8(std::string& out, std::uint32_t cp) {
  // Unpaired surrogates and out-of-range values have no UTF-8 form, so they become the replacement
  // character U+FFFD.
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
    // Takes the most significant byte first in either order: little-endian 41 00 reads index 1,
    // then index 0, giving 0x0041.
    const auto b = static_cast<unsigned char>(bytes[i + (bigEndian ? k : width - 1 - k)]);
    value = (value << 8) | b;
  }
  return value;
}

std::string DecodeUtf16(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size());
  // The bound needs a full pair of bytes, so an odd byte at the end is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = Unit(bytes, i, 2, bigEndian);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const std::uint32_t low = Unit(bytes, i + 2, 2, bigEndian);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
        // step then skips the low half; a high half without a partner is left for AppendUtf8 to
        // replace.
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
  // Has to precede the UTF-16 test, because this mark begins with the same FF FE. The sv literals
  // keep the zero bytes, at which a plain C string would end.
  if (starts("\xFF\xFE\x00\x00"sv)) return DecodeUtf32(bytes.substr(4), false);
  if (starts("\x00\x00\xFE\xFF"sv)) return DecodeUtf32(bytes.substr(4), true);
  if (starts("\xFF\xFE"sv)) return DecodeUtf16(bytes.substr(2), false);
  if (starts("\xFE\xFF"sv)) return DecodeUtf16(bytes.substr(2), true);
  return std::string(bytes);
}

void ImportUtils::AddRowToDataTable(std::vector<CSVDataRow>& table, const std::vector<std::string>& row) {
  CSVDataRow data;
  // A row without cells still yields a table row, with an empty first cell.
  if (static_cast<int>(row.size()) > CSV_COLUMN_DATA_1) data.columnData1 = row[CSV_COLUMN_DATA_1];
  table.push_back(std::move(data));
}

std::optional<char32_t> ImportUtils::OneCharacter(std::string_view utf8) {
  if (utf8.empty()) return std::nullopt;
  const Character c = CharacterAt(utf8, 0);
  // The first character must span the whole text: a two-byte section sign passes, while "ab" has
  // length 1 of 2 and gives nullopt.
  if (c.code == kNotACharacter || c.length != utf8.size()) return std::nullopt;
  return c.code;
}

std::vector<CSVDataRow> ImportUtils::ParseCSVText(std::string_view text, char32_t separator, bool hasHeader) {
  std::vector<CSVDataRow> table;
  std::vector<std::string> row;
  std::string buffer;
  bool quoted = false;
  int line = 0;
  for (size_t i = 0; i < text.size();) {
    const Character character = CharacterAt(text, i);
    const std::string_view bytes = text.substr(i, character.length);
    i += character.length;
    const char32_t c = character.code;
    // Quotes only toggle the state, so a doubled quote toggles twice and leaves no quote in the
    // cell. With ';' as separator, "a;b";c gives the cells a;b and c.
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
    // Only a quoted line end gets this far; it becomes a space, so the cell stays on one line.
    if (c == '\n') {
      buffer += ' ';
    } else {
      buffer += bytes;
    }
  }
  // Text after the last line end forms a row of its own, even when empty: "a\nb\n" gives three
  // rows, the last with an empty cell.
  row.push_back(Trim(buffer));
  AddRowToDataTable(table, row);
  return table;
}

std::vector<CSVDataRow> ImportUtils::ImportCSVFile(const std::string& filename, char32_t separator, bool hasHeader,
                                                   std::string* error) {
  engine::Log::Info("Import CSV File");
  std::string bytes;
  std::string reason;
  if (!engine::ReadTextFile(filename, bytes, &reason)) {
    engine::Log::Error("ImportUtils::ImportCSVFile(): " + reason);
    // Written only on failure; after a successful read the caller's string is untouched.
    if (error) *error = reason;
    return {};
  }
  return ParseCSVText(DecodeText(bytes), separator, hasHeader);
}
