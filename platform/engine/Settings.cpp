#include "engine/Settings.h"

#include "engine/Application.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <utility>
#include <vector>

namespace engine {

namespace {

// Stored values are flat; writing a value back recurses once per level of nesting, so a deeply
// nested file would overflow the stack at the next save.
constexpr size_t kMaxNesting = 64;

bool NestedDeeperThan(const nlohmann::json& root, size_t limit) {
  std::vector<std::pair<const nlohmann::json*, size_t>> todo{{&root, 1}};
  while (!todo.empty()) {
    const auto [value, depth] = todo.back();
    todo.pop_back();
    if (!value->is_structured()) continue;
    if (depth > limit) return true;
    for (const auto& child : *value) todo.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace

void Settings::Open(const std::string& path) {
  path_ = path;
  values_ = nlohmann::json::object();
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return;
  // A settings file holds a handful of keys; anything this large is not one, and reading it whole
  // would only cost memory.
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec && size > kMaxFileBytes) {
    Log::Error("Settings::Open(): " + path + " is not a settings file; starting with no stored settings");
    return;
  }
  std::string text;
  if (!ReadTextFile(path, text)) return;
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || NestedDeeperThan(parsed, kMaxNesting)) {
    Log::Error("Settings::Open(): " + path + " is not a settings file; starting with no stored settings");
    return;
  }
  values_ = std::move(parsed);
}

void Settings::OpenDefault() {
  Open((std::filesystem::path(Application::persistentDataPath()) / "settings.json").string());
}

const std::string& Settings::path() { return path_; }

bool Settings::HasKey(const std::string& key) { return values_.contains(key); }

std::string Settings::GetString(const std::string& key, const std::string& fallback) {
  auto it = values_.find(key);
  return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Settings::GetInt(const std::string& key, int fallback) {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_number_integer()) return fallback;
  // A stored number beyond an int's range is not a value this program wrote; don't wrap it.
  if (it->is_number_unsigned()) {
    const auto v = it->get<uint64_t>();
    return std::in_range<int>(v) ? static_cast<int>(v) : fallback;
  }
  const auto v = it->get<int64_t>();
  return std::in_range<int>(v) ? static_cast<int>(v) : fallback;
}

float Settings::GetFloat(const std::string& key, float fallback) {
  auto it = values_.find(key);
  if (it == values_.end() || !it->is_number()) return fallback;
  const double v = it->get<double>();
  return std::abs(v) <= static_cast<double>(std::numeric_limits<float>::max()) ? static_cast<float>(v) : fallback;
}

void Settings::SetString(const std::string& key, const std::string& value) { values_[key] = value; Save(); }
void Settings::SetInt(const std::string& key, int value) { values_[key] = value; Save(); }
void Settings::SetFloat(const std::string& key, float value) { values_[key] = value; Save(); }
void Settings::DeleteKey(const std::string& key) { values_.erase(key); Save(); }
void Settings::DeleteAll() { values_ = nlohmann::json::object(); Save(); }

bool Settings::Save() {
  if (path_.empty()) return true;  // no folder given: settings live for this run only
  std::string error;
  // Replace bytes that are not UTF-8 (a value set from raw data) instead of throwing mid-save.
  const std::string text = values_.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
  if (!WriteFileAtomically(path_, text, &error)) {
    Log::Error("Settings::Save(): " + error);
    return false;
  }
  return true;
}

}  // namespace engine
