#include "engine/Settings.h"

#include "engine/Application.h"
#include "engine/FileUtil.h"
#include "engine/Log.h"

#include <filesystem>

namespace engine {

void Settings::Open(const std::string& path) {
  path_ = path;
  values_ = nlohmann::json::object();
  std::string text;
  if (!std::filesystem::exists(path) || !ReadTextFile(path, text)) return;
  auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object()) {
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
  return it != values_.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

float Settings::GetFloat(const std::string& key, float fallback) {
  auto it = values_.find(key);
  return it != values_.end() && it->is_number() ? it->get<float>() : fallback;
}

void Settings::SetString(const std::string& key, const std::string& value) { values_[key] = value; Save(); }
void Settings::SetInt(const std::string& key, int value) { values_[key] = value; Save(); }
void Settings::SetFloat(const std::string& key, float value) { values_[key] = value; Save(); }
void Settings::DeleteKey(const std::string& key) { values_.erase(key); Save(); }
void Settings::DeleteAll() { values_ = nlohmann::json::object(); Save(); }

bool Settings::Save() {
  if (path_.empty()) return true;  // no folder given: settings live for this run only
  std::string error;
  if (!WriteFileAtomically(path_, values_.dump(2), &error)) {
    Log::Error("Settings::Save(): " + error);
    return false;
  }
  return true;
}

}  // namespace engine
