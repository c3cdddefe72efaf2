#pragma once
// Sets the app's target frame rate for the scenario.

#include "engine/Application.h"
#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/TypeRegistry.h"

class Manager : public engine::Component {
 public:
  int TargetFramerate = 30;
  static void Reflect(engine::TypeBuilder<Manager>& t) { t.Field("TargetFramerate", &Manager::TargetFramerate); }

 protected:
  void Awake() override { engine::Application::SetTargetFrameRate(TargetFramerate); }
};
