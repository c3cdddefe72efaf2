#pragma once
// Reading helpers shared by the clip and controller files. Every check names the file and the entry it
// belongs to; the first failure is kept and later checks are skipped.

#include <nlohmann/json.hpp>

#include <initializer_list>
#include <string>
#include <string_view>

namespace engine::detail {

class FileReader {
 public:
  explicit FileReader(std::string file) : file_(std::move(file)) {}

  const std::string& file() const { return file_; }
  bool failed() const { return !error_.empty(); }
  const std::string& error() const { return error_; }

  // Records "<file>: <entry>: <what>"; returns false.
  bool Fail(const std::string& entry, const std::string& what);

  // The value must be an object whose keys are all allowed.
  bool Object(const nlohmann::json& value, const std::string& entry, std::initializer_list<std::string_view> allowed);
  // Optional members keep out unchanged when the key is missing.
  bool Number(const nlohmann::json& object, const char* key, float& out, const std::string& entry, bool required = false);
  bool Integer(const nlohmann::json& object, const char* key, int& out, const std::string& entry);
  bool Bool(const nlohmann::json& object, const char* key, bool& out, const std::string& entry);
  bool String(const nlohmann::json& object, const char* key, std::string& out, const std::string& entry,
              bool required = false);
  // An array member; a missing key is an empty array unless required.
  const nlohmann::json* Array(const nlohmann::json& object, const char* key, const std::string& entry,
                              bool required = false);
  // A finite number within float range.
  bool ToFloat(const nlohmann::json& value, float& out, const std::string& entry, const std::string& what);

 private:
  std::string file_;
  std::string error_;
};

}  // namespace engine::detail
