// A scene file: objects, components and their fields, references between objects.

#include "EngineHost.h"
#include "FuzzSupport.h"
#include "engine/SceneManager.h"

#include <optional>
#include <string>

namespace {
// Outside the function so that the provider, which captures nothing, can read the present input
// whenever it is called.
std::string current;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InitEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ResetEngine();
  current.assign(fuzzsupport::Text(data, size));
  engine::SceneManager::AddSourceProvider([](const std::string& name) -> std::optional<engine::SceneSource> {
    // Any other scene name is declined, so only "Fuzz" is served from the input.
    if (name != "Fuzz") return std::nullopt;
    return engine::SceneSource{"scenes/Fuzz.scene.json", current};
  });
  std::string error;
  // The result is ignored because refusing a malformed scene is an ordinary outcome.
  engine::SceneManager::LoadSceneNow("Fuzz", engine::LoadSceneMode::Single, &error);
  fuzzsupport::ResetEngine();
  return 0;
}
