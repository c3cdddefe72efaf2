// A template file: one object tree, instantiated twice so references resolve within each copy. The
// harness's asset folder mirrors the packaged one (by links), so the input can name shipped assets
// and templates.

#include "EngineHost.h"
#include "FuzzSupport.h"
#include "engine/SceneLoader.h"
#include "engine/SceneObject.h"

#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InitEngine();
  namespace fs = std::filesystem;
  const fs::path assets = fuzzsupport::SourceDir() / "assets";
  const fs::path root = fuzzsupport::ScratchDir();
  fs::create_directories(root / "templates");
  for (const auto& entry : fs::directory_iterator(assets)) {
    if (entry.path().filename() != "templates") fs::create_symlink(entry.path(), root / entry.path().filename());
  }
  if (fs::is_directory(assets / "templates")) {
    for (const auto& entry : fs::directory_iterator(assets / "templates")) {
      fs::create_symlink(entry.path(), root / "templates" / entry.path().filename());
    }
  }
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
