/*
 * Turns the pushed member and index segments into a JSON path when the first failure is recorded,
 * and returns false from the failure calls so that a reader can pass it straight up.
 */
#include "json/JsonReadContext.h"

namespace engine {

namespace {

bool IsPlainName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
    if (!plain) return false;
  }
  return true;
}

}  // namespace

bool JsonReadContext::Fail(std::string_view what) {
  if (error_.empty()) error_ = Path().append(": ").append(what);
  return false;
}

bool JsonReadContext::FailType(std::string_view expected, const OrderedJson& found) {
  return Fail("expected " + std::string(expected) + ", found " + found.type_name());
}

std::string JsonReadContext::Path() const {
  // Built with append() only: GCC 12 reports a false -Wrestrict for chained + on short literals.
  std::string path = "$";
  for (const Segment& segment : path_) {
    if (segment.isIndex) {
      path.append(1, '[').append(std::to_string(segment.index)).append(1, ']');
    } else if (IsPlainName(segment.member)) {
      path.append(1, '.').append(segment.member);
    } else {
      // A name that is empty or holds other characters is quoted and escaped as a JSON string: a
      // member called a.b gives $["a.b"], which cannot be mistaken for $.a.b.
      path.append(1, '[').append(OrderedJson(std::string(segment.member)).dump()).append(1, ']');
    }
  }
  return path;
}

}  // namespace engine
