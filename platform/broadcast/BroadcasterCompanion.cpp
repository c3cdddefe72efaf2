/*
 * Keeps one engine component in the persistent scene and turns its disabling into a purge of the
 * broadcaster's non-permanent listeners.
 */
#include "broadcast/BroadcasterCompanion.h"

#include "broadcast/Broadcaster.h"
#include "engine/Object.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace broadcast {
namespace {
engine::Ref<BroadcasterCompanion> companion;
}

BroadcasterCompanion& BroadcasterCompanion::Ensure() {
  // A new object is made only when the stored reference yields null, so repeated calls are fine.
  if (BroadcasterCompanion* existing = companion.Get()) return *existing;
  auto* object = engine::SceneObject::Create("Broadcaster", nullptr, engine::SceneManager::PersistentScene());
  companion = engine::Ref<BroadcasterCompanion>(object->AddComponent<BroadcasterCompanion>());
  return *companion;
}

void BroadcasterCompanion::OnDisable() { Broadcaster::DropNonPermanentListeners(); }

}  // namespace broadcast
