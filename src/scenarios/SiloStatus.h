#pragma once
// Whether the silo chute has dropped; cleared whenever the component is disabled.

#include "engine/Component.h"
#include "engine/FieldCodec.h"
#include "engine/TypeRegistry.h"

class SiloStatus : public engine::Component {
 public:
  bool HasDropped = false;
  static void Reflect(engine::TypeBuilder<SiloStatus>& t) { t.Field("HasDropped", &SiloStatus::HasDropped); }

 protected:
  void OnDisable() override { HasDropped = false; }
};
