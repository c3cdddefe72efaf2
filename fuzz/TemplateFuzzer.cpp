// A template file: one object tree, instantiated twice so references resolve within each copy.

#include "EngineHost.h"
#include "FuzzSupport.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InitEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ResetEngine();
  fuzzsupport::WriteScratchFile("templates/Fuzz.json", fuzzsupport::Text(data, size));
  std::string error;
  auto tpl = engine::Template::Load("templates/Fuzz.json", error, fuzzsupport::ScratchDir().string());
  if (tpl) {
    auto* parent = engine::SceneObject::Create("Parent");
    tpl->Instantiate(parent);
    tpl->Instantiate(nullptr);
  }
  fuzzsupport::ResetEngine();
  return 0;
}
