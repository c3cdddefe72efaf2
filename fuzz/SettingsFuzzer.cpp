// The stored settings file in the persistent data folder.

#include "FuzzSupport.h"
#include "engine/Settings.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using engine::Settings;
  const std::string path = fuzzsupport::WriteScratchFile("settings.json", fuzzsupport::Text(data, size));
  Settings::Open(path);
  // The keys the file names, read as every type the program asks for.
  std::vector<std::string> keys;
  const auto parsed = nlohmann::json::parse(fuzzsupport::Text(data, size), nullptr, false);
  if (parsed.is_object()) {
    for (auto it = parsed.begin(); it != parsed.end(); ++it) keys.push_back(it.key());
  }
  struct Seen {
    std::string text;
    int number;
    float fraction;
  };
  std::vector<Seen> before;
  for (const auto& key : keys) {
    before.push_back({Settings::GetString(key), Settings::GetInt(key), Settings::GetFloat(key)});
  }
  // What is stored again (setting a value saves the file) reads back the same.
  Settings::SetString("fuzz.written", "yes");
  Settings::Open(path);
  if (Settings::GetString("fuzz.written") != "yes") return 0;  // the file could not be written
  for (size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == "fuzz.written") continue;
    const Seen now{Settings::GetString(keys[i]), Settings::GetInt(keys[i]), Settings::GetFloat(keys[i])};
    const bool sameFraction = now.fraction == before[i].fraction || (now.fraction != now.fraction && before[i].fraction != before[i].fraction);
    if (now.text != before[i].text || now.number != before[i].number || !sameFraction) std::abort();
  }
  return 0;
}
