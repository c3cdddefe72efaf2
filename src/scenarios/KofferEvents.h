#pragma once
// Carrying a suitcase: Koffer_Aufnehmen() puts the case into the hand (local position (-1, 0, 0)),
// Koffer_Set() gives it back to the parent it had; both log their own name.

#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

class KofferEvents : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> koffer;
  engine::Ref<engine::SceneObject> hand;
  static void Reflect(engine::TypeBuilder<KofferEvents>& t);
  void Koffer_Aufnehmen();
  void Koffer_Set();

 private:
  engine::Ref<engine::SceneObject> previousParent_;
  bool carried_ = false;
};
