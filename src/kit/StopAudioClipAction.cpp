/*
 * Prepares an action that stops an audio source, finding the source on its own object if none is
 * given.
 */
#include "kit/StopAudioClipAction.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

namespace Raziroradu::Modules::Core {

void StopAudioClipAction::Reflect(engine::TypeBuilder<StopAudioClipAction>& t) {
  t.Base<ActionBase>().Field("clip", &StopAudioClipAction::clip).Field("audioSource", &StopAudioClipAction::audioSource);
}

void StopAudioClipAction::SetUp() {
  if (!clip) {
    WarnField(*this, "clip", "no audio clip defined");
    // A missing clip makes the action inactive, although Execute itself uses only the source.
    IsActive = false;
  }
  if (!audioSource) audioSource = engine::Ref<engine::AudioSource>(gameObject().GetComponent<engine::AudioSource>());
  if (!audioSource) Deactivate("No audio source given or found", true);
}

}  // namespace Raziroradu::Modules::Core
