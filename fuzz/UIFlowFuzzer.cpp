// The UI flow file: views, the steps of each UI event and widget. The harness gives the flow an
// object for every name the file mentions (widgets get a button or a toggle), so the reader gets past
// its name checks; then it posts every event, presses every widget and lets delayed steps fall due.

#include "EngineHost.h"
#include "FuzzSupport.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"
#include "ui/UIWidgets.h"
#include "uiflow/FlowController.h"
#include "uiflow/UIFlow.h"

#include <nlohmann/json.hpp>

#include <set>
#include <string>

namespace {

void CollectNames(const nlohmann::json& steps, std::set<std::string>& names) {
  if (!steps.is_array()) return;
  for (const auto& step : steps) {
    if (!step.is_object()) continue;
    for (const char* key : {"show", "hide", "on"}) {
      auto it = step.find(key);
      if (it != step.end() && it->is_string()) names.insert(it->get<std::string>());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InitEngine();
  // The flow reads ui/flow.json below the assets folder: here, the input.
  engine::Application::SetStreamingAssetsPath(fuzzsupport::ScratchDir().string());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::ResetEngine();
  const auto text = fuzzsupport::Text(data, size);
  fuzzsupport::WriteScratchFile("ui/flow.json", text);

  std::set<std::string> views, widgets, events;
  const auto parsed = nlohmann::json::parse(text, nullptr, false);
  if (parsed.is_object()) {
    if (auto it = parsed.find("views"); it != parsed.end() && it->is_array()) {
      for (const auto& v : *it) {
        if (v.is_object() && v.contains("name") && v["name"].is_string()) views.insert(v["name"].get<std::string>());
      }
    }
    if (auto it = parsed.find("events"); it != parsed.end() && it->is_object()) {
      for (auto e = it->begin(); e != it->end(); ++e) {
        events.insert(e.key());
        CollectNames(e.value(), views);
      }
    }
    if (auto it = parsed.find("widgets"); it != parsed.end() && it->is_object()) {
      for (auto w = it->begin(); w != it->end(); ++w) {
        widgets.insert(w.key());
        CollectNames(w.value(), views);
      }
    }
  }

  auto* root = engine::SceneObject::Create("Flow");
  for (const auto& name : views) {
    if (!widgets.count(name)) engine::SceneObject::Create(name, root);
  }
  bool toggle = false;
  for (const auto& name : widgets) {
    auto* widget = engine::SceneObject::Create(name, root);
    if ((toggle = !toggle)) {
      widget->AddComponent<engine::Toggle>();
    } else {
      widget->AddComponent<engine::Button>();
    }
  }
  const engine::Ref<uiflow::FlowController> flow(root->AddComponent<uiflow::FlowController>());
  if (flow && flow->loaded()) {
    for (const auto& name : events) uiflow::UIFlow::PostEvent(name);
    for (const auto& name : widgets) uiflow::UIFlow::PressWidget(name);
    engine::Engine::StepFrames(3, 60.0);
  }
  fuzzsupport::ResetEngine();
  return 0;
}
