// An animation state machine file, then an animator playing it: every parameter set, every state
// played, frames stepped so transitions, cross-fades and behaviours run.

#include "EngineHost.h"
#include "FuzzSupport.h"
#include "animation/Animator.h"
#include "animation/AnimatorController.h"
#include "engine/Engine.h"
#include "engine/SceneObject.h"

#include <string>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::InitEngine();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reset at the start clears what the previous input left; the ones on both ways out mean
  // that no object of this input outlives the call.
  fuzzsupport::ResetEngine();
  // Clip paths resolve against the packaged assets, so the shipped clips can be named.
  const auto controller = engine::AnimatorController::FromText(std::string(fuzzsupport::Text(data, size)),
                                                               "animations/Fuzz.controller.json",
                                                               (fuzzsupport::SourceDir() / "assets").string());
  if (!controller || !controller->valid()) {
    fuzzsupport::ResetEngine();
    return 0;
  }
  auto* object = engine::SceneObject::Create("Animated");
  engine::SceneObject::Create("Child", object);
  // The object is inactive while the animator is added and given its controller, so activating it
  // is the first time the animator can run with that controller in place.
  object->SetActive(false);
  auto* animator = object->AddComponent<engine::Animator>();
  animator->controller = controller;
  object->SetActive(true);
  engine::Engine::StepFrames(2, 0.05);
  for (const auto& parameter : controller->parameters()) {
    switch (parameter.type) {
      case engine::AnimatorParameterType::Trigger: animator->SetTrigger(parameter.name); break;
      // Flipping the current value makes a change whichever default the file gives: a parameter
      // that starts true is set to false.
      case engine::AnimatorParameterType::Bool: animator->SetBool(parameter.name, !animator->GetBool(parameter.name)); break;
      case engine::AnimatorParameterType::Int: animator->SetInteger(parameter.name, 2); break;
      case engine::AnimatorParameterType::Float: animator->SetFloat(parameter.name, 0.5f); break;
    }
    // Three steps of 0.1 s give each parameter 0.3 s to take effect before the next is set.
    // Earlier values are not put back, so later parameters act on top of them.
    engine::Engine::StepFrames(3, 0.1);
  }
  for (size_t layer = 0; layer < controller->layers().size(); ++layer) {
    for (const auto& state : controller->layers()[layer].states) {
      // The layer index goes along with the name, so a state name used in two layers is played in
      // each.
      animator->Play(state.name, static_cast<int>(layer), 0.5f);
      engine::Engine::StepFrames(2, 0.2);
    }
  }
  fuzzsupport::ResetEngine();
  return 0;
}
