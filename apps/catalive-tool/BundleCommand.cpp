// bundle pack DIR OUT.pak3d: packs a scenario's source folder (bundle.json and the files it lists).
// bundle inspect FILE: opens a bundle as the app does and lists its name, scenes and assets.
// bundle validate FILE: also builds every scene with the app's component types and checks the
// scenario conventions ("ContentContainer" once per scene, "ContentCamera" optional).

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "ToolCommand.h"
#include "SceneTypes.h"
#include "bundles/AssetBundle.h"
#include "bundles/BundleWriter.h"
#include "engine/Application.h"
#include "engine/Log.h"
#include "engine/Scene.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "render/RenderSystem.h"
#include "imagetarget/ImageTrackerBehaviour.h"
#include "ui/UIWidgets.h"
#include "uiflow/LocalizedText.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

// Counts the object itself and its whole subtree. The search goes on below a match, so a
// "ContentContainer" nested inside another one counts as 2.
int CountNamed(const engine::SceneObject& object, const std::string& name) {
  int n = object.name() == name ? 1 : 0;
  for (const auto& child : object.children()) n += CountNamed(*child, name);
  return n;
}

// The object itself counts too: a root with two childless children gives 3.
int CountAll(const engine::SceneObject& object) {
  int n = 1;
  for (const auto& child : object.children()) n += CountAll(*child);
  return n;
}

// Setup registers the three subcommands and keeps their pointers; Run then asks those which one
// was parsed, so Setup has to come first. Inspect and validate share Open, which differs only by
// its flag.
class BundleCommand : public ToolCommand {
 public:
  std::string Name() const override { return "bundle"; }
  std::string Description() const override { return "pack, inspect and validate scenario bundles (.pak3d)"; }

  void Setup(CLI::App& c) override {
    // Exactly one subcommand is required, which lets Run treat "neither pack nor validate" as
    // inspect.
    c.require_subcommand(1);
    pack_ = c.add_subcommand("pack", "pack a source folder holding bundle.json into a .pak3d archive");
    pack_->add_option("dir", dir_, "source folder")->required();
    pack_->add_option("out", out_, "archive to write")->required();
    AddJsonFlag(*pack_);
    inspect_ = c.add_subcommand("inspect", "open a bundle as the app does and list what it holds");
    inspect_->add_option("file", file_, "bundle file")->required();
    AddJsonFlag(*inspect_);
    validate_ = c.add_subcommand("validate", "open a bundle, build every scene and check the scenario conventions");
    // Bound to the same file_ as inspect; the two never compete, since only one subcommand can be
    // given.
    validate_->add_option("file", file_, "bundle file")->required();
    AddJsonFlag(*validate_);
  }

  int Run() override {
    if (pack_->parsed()) return Pack();
    return Open(validate_->parsed());
  }

 private:
  // Writes the archive, then opens it again with the loader that Open uses, so an archive that
  // cannot be read back fails the command. The name and counts reported come from that reopened
  // bundle, not from the source folder.
  int Pack() {
    std::string error;
    if (!engine::BundleWriter::Pack(dir_, out_, error)) return Fail(error, 1);
    std::string openError;
    auto bundle = engine::AssetBundle::LoadFromFile(out_, openError);
    if (!bundle) return Fail(openError, 1);
    const auto size = fs::file_size(out_);
    if (json_) {
      PrintJson(Json{{"ok", true}, {"file", out_}, {"name", bundle->name()}, {"bytes", size}});
    } else {
      std::cout << out_ << ": packed " << bundle->name() << " (" << bundle->manifest().scenes.size() << " scenes, "
                << bundle->manifest().assets.size() << " assets, " << size << " bytes)" << std::endl;
    }
    return 0;
  }

  // Gathers problems instead of stopping at the first, so one run reports on every scene. Without
  // validate no scene is built and the list stays empty, so a bundle that opens gives ok and exit
  // code 0.
  int Open(bool validate) {
    std::string error;
    auto bundle = engine::AssetBundle::LoadFromFile(file_, error);
    if (!bundle) return Fail(error, 1);
    Json scenes = Json::array();
    std::vector<std::string> problems;
    if (validate) {
      RegisterSceneTypes();
      engine::Log::SetTerminalEnabled(false);
    }
    for (const auto& name : bundle->GetAllScenePaths()) {
      Json scene{{"name", name}};
      if (validate) {
        std::string why;
        engine::Scene* built = engine::SceneManager::LoadSceneNow(name, engine::LoadSceneMode::Additive, &why);
        // The loop goes on after a failed build. That scene's entry then holds only its name and
        // ok=false, without contentCamera or objects.
        if (!built) {
          problems.push_back("scene " + name + ": " + why);
          scene["ok"] = false;
        } else {
          int containers = 0;
          int cameras = 0;
          int objects = 0;
          for (engine::SceneObject* root : built->GetRootGameObjects()) {
            containers += CountNamed(*root, "ContentContainer");
            cameras += CountNamed(*root, "ContentCamera");
            objects += CountAll(*root);
          }
          // Both none and several are errors: 0 and 2 containers each add a problem that states
          // the count.
          if (containers != 1) {
            problems.push_back("scene " + name + ": " + std::to_string(containers) +
                               " objects named \"ContentContainer\" (exactly one is needed)");
          }
          if (cameras > 1) problems.push_back("scene " + name + ": more than one object named \"ContentCamera\"");
          // A missing camera is allowed: one container and no camera gives ok=true,
          // contentCamera=false. Two cameras also give contentCamera=false, but with ok=false.
          scene["ok"] = containers == 1 && cameras <= 1;
          scene["contentCamera"] = cameras == 1;
          scene["objects"] = objects;
        }
      }
      scenes.push_back(scene);
    }
    // With no scenes the loop above checks nothing, so without this line an empty bundle would
    // pass validation.
    if (validate && bundle->manifest().scenes.empty()) problems.push_back("the bundle holds no scene");
    // The built scenes go before the engine's tables do at exit.
    engine::SceneManager::Reset();
    if (json_) {
      Json doc{{"ok", problems.empty()}, {"file", file_}, {"name", bundle->name()},
               {"formatVersion", bundle->manifest().formatVersion}, {"scenes", scenes}, {"assets", bundle->manifest().assets}};
      // The key is present only for validate, even when the list is empty; inspect output leaves
      // it out.
      if (validate) doc["problems"] = problems;
      PrintJson(doc);
    } else {
      std::cout << file_ << ": bundle " << bundle->name() << ", format " << bundle->manifest().formatVersion << "\n";
      // Text output gives just the scene names; object counts and the camera flag appear only in
      // the JSON.
      for (const auto& s : scenes) std::cout << "  scene " << s["name"].get<std::string>() << "\n";
      for (const auto& a : bundle->manifest().assets) std::cout << "  asset " << a << "\n";
      for (const auto& p : problems) std::cout << file_ << ": error: " << p << "\n";
      if (validate && problems.empty()) std::cout << file_ << ": ok\n";
      std::cout.flush();
    }
    return problems.empty() ? 0 : 1;
  }

  // Set by Setup and owned by the CLI app, so they must not be deleted here.
  CLI::App* pack_ = nullptr;
  CLI::App* inspect_ = nullptr;
  CLI::App* validate_ = nullptr;
  std::string dir_;
  std::string out_;
  std::string file_;
};

}  // namespace

std::unique_ptr<ToolCommand> MakeBundleCommand() { return std::make_unique<BundleCommand>(); }
