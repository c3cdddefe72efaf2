/*
 * Reads and checks members of JSON objects while keeping a single error. Once that is set, Object
 * and the readers that take a key return false or null without looking at the data, so callers can
 * chain reads. An out argument is written only after its value has passed the checks.
 */
#include "animation/detail/FileReader.h"

#include <cmath>
#include <limits>
#include <utility>

namespace engine::detail {

// Returns false so that callers can fail and return in one statement. The separator after the file
// name makes error_ non-empty even if all the texts are empty, which failed() depends on.
bool FileReader::Fail(const std::string& entry, const std::string& what) {
  if (error_.empty()) error_ = file_ + ": " + (entry.empty() ? std::string() : entry + ": ") + what;
  return false;
}

bool FileReader::Object(const nlohmann::json& value, const std::string& entry,
                        std::initializer_list<std::string_view> allowed) {
  if (failed()) return false;
  if (!value.is_object()) return Fail(entry, "expected an object");
  for (const auto& item : value.items()) {
    bool known = false;
    for (std::string_view key : allowed) known = known || key == item.key();
    if (!known) return Fail(entry, "unknown key '" + item.key() + "'");
  }
  return true;
}

// The range is checked as a double before narrowing: 1e39 is finite there but above the float
// maximum of about 3.4e38, so it is refused.
bool FileReader::ToFloat(const nlohmann::json& value, float& out, const std::string& entry, const std::string& what) {
  if (!value.is_number()) return Fail(entry, what + ": expected a number");
  const double wide = value.get<double>();
  if (!std::isfinite(wide) || std::abs(wide) > static_cast<double>(std::numeric_limits<float>::max()))
    return Fail(entry, what + ": number out of range");
  out = static_cast<float>(wide);
  return true;
}

bool FileReader::Number(const nlohmann::json& object, const char* key, float& out, const std::string& entry,
                        bool required) {
  if (failed()) return false;
  auto it = object.find(key);
  if (it == object.end()) return required ? Fail(entry, std::string("missing '") + key + "'") : true;
  return ToFloat(*it, out, entry, std::string("'") + key + "'");
}

bool FileReader::Integer(const nlohmann::json& object, const char* key, int& out, const std::string& entry) {
  if (failed()) return false;
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_number_integer()) return Fail(entry, std::string("'") + key + "': expected an integer");
  // The library stores non-negative parsed integers as unsigned. Reading a value of 2^63 or more
  // as int64_t would change it, so each kind is tested in its own type; 3000000000 does not fit a
  // 32-bit int and fails.
  const bool fits = it->is_number_unsigned() ? std::in_range<int>(it->get<uint64_t>()) : std::in_range<int>(it->get<int64_t>());
  if (!fits) return Fail(entry, std::string("'") + key + "': integer out of range");
  out = it->get<int>();
  return true;
}

bool FileReader::Bool(const nlohmann::json& object, const char* key, bool& out, const std::string& entry) {
  if (failed()) return false;
  auto it = object.find(key);
  if (it == object.end()) return true;
  if (!it->is_boolean()) return Fail(entry, std::string("'") + key + "': expected a boolean");
  out = it->get<bool>();
  return true;
}

bool FileReader::String(const nlohmann::json& object, const char* key, std::string& out, const std::string& entry,
                        bool required) {
  if (failed()) return false;
  auto it = object.find(key);
  // Only an absent key counts as missing; a JSON null is present and fails the type check.
  if (it == object.end()) return required ? Fail(entry, std::string("missing '") + key + "'") : true;
  if (!it->is_string()) return Fail(entry, std::string("'") + key + "': expected a string");
  out = it->get<std::string>();
  return true;
}

const nlohmann::json* FileReader::Array(const nlohmann::json& object, const char* key, const std::string& entry,
                                        bool required) {
  // Static, so the pointer handed out for a missing key stays valid after the call.
  static const nlohmann::json kEmpty = nlohmann::json::array();
  if (failed()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) {
    if (required) Fail(entry, std::string("missing '") + key + "'");
    return required ? nullptr : &kEmpty;
  }
  if (!it->is_array()) {
    Fail(entry, std::string("'") + key + "': expected an array");
    return nullptr;
  }
  // This points into object, so the document must outlive its use.
  return &*it;
}

}  // namespace engine::detail
