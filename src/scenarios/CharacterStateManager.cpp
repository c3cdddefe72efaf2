/*
 * Goes through the listed characters and triggers an animation on those whose CharacterState flag
 * is still false at the time of the call.
 */
#include "scenarios/CharacterStateManager.h"

#include "animation/Animator.h"
#include "engine/FieldCodec.h"
#include "engine/SceneObject.h"

void CharacterStateManager::Reflect(engine::TypeBuilder<CharacterStateManager>& t) {
  t.Field("characters", &CharacterStateManager::characters)
      .Field("triggerForLeftBehind", &CharacterStateManager::triggerForLeftBehind)
      .Operation("PlayAnimLeftBehind", &CharacterStateManager::PlayAnimLeftBehind);
}

void CharacterStateManager::PlayAnimLeftBehind() {
  for (auto& c : characters) {
    CharacterState* state = c.Get();
    // Empty entries are passed over, so one missing character does not stop the others.
    if (!state || state->hasEnteredTruck) continue;
    if (auto* a = state->gameObject().GetComponent<engine::Animator>()) a->SetTrigger(triggerForLeftBehind);
  }
}
