#pragma once
// Stored key/value settings: a JSON file in the persistent data folder, written atomically
// (temporary file, flush, rename) so a crash mid-write never loses the stored values.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace engine {

class Settings {
 public:
  // Reads the file at path; a corrupt file is reported once and treated as empty.
  static void Open(const std::string& path);
  // Opens <persistentDataPath>/settings.json.
  static void OpenDefault();
  static const std::string& path();

  static bool HasKey(const std::string& key);
  static std::string GetString(const std::string& key, const std::string& fallback = "");
  static int GetInt(const std::string& key, int fallback = 0);
  static float GetFloat(const std::string& key, float fallback = 0.0f);
  static void SetString(const std::string& key, const std::string& value);
  static void SetInt(const std::string& key, int value);
  static void SetFloat(const std::string& key, float value);
  static void DeleteKey(const std::string& key);
  static void DeleteAll();
  // Writes the file now; false (with an error line) when it cannot be written.
  static bool Save();
  // Files beyond this size are treated as corrupt.
  static constexpr uintmax_t kMaxFileBytes = 4u << 20;

 private:
  static inline nlohmann::json values_ = nlohmann::json::object();
  static inline std::string path_;
};

}  // namespace engine
