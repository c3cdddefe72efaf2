// File names and paths from outside (data-set pages, region names) turned into URL path segments and
// loader addresses: every escaped form must decode to exactly the name and hold nothing that ends
// or splits a path segment.

#include "FuzzSupport.h"
#include "data/PathUtils.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Percent-decoding as a URL reader does it; false on a stray '%' or a byte that may not appear.
bool Decode(std::string_view escaped, std::string& out) {
  out.clear();
  for (size_t i = 0; i < escaped.size(); ++i) {
    const char c = escaped[i];
    if (c == '%') {
      if (i + 2 >= escaped.size()) return false;
      const int hi = HexValue(escaped[i + 1]), lo = HexValue(escaped[i + 2]);
      if (hi < 0 || lo < 0) return false;
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else if (c == '/' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return false;
    } else {
      out += c;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name = fuzzsupport::Text(data, size);
  std::string decoded;

  const std::string segment = PathUtils::EscapeUrlPathSegment(name);
  if (!Decode(segment, decoded) || decoded != name) std::abort();

  // A plain file name has no separator, so it stays one segment under its folder.
  if (PathUtils::IsPlainFileName(name) && (name.find('/') != std::string_view::npos || name == ".." || name == ".")) {
    std::abort();
  }

  // A loader address keeps every segment of the path, each decoding to itself.
  const std::string path(name);
  const std::string address = PathUtils::GetAssetLoaderPath(path);
  if (address.rfind("file://", 0) != 0) std::abort();
  std::string_view rest = std::string_view(address).substr(7);
  size_t start = 0;
  while (true) {
    const size_t slash = path.find('/', start);
    const std::string_view original = std::string_view(path).substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    const size_t cut = rest.find('/');
    if (!Decode(rest.substr(0, cut), decoded) || decoded != original) std::abort();
    if ((slash == std::string::npos) != (cut == std::string_view::npos)) std::abort();
    if (slash == std::string::npos) break;
    rest = rest.substr(cut + 1);
    start = slash + 1;
  }
  return 0;
}
