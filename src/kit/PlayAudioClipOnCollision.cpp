/*
 * Turns impact speed into volume and restarts the sound on each new contact. Awake settles the
 * source and its clip beforehand; without a source, collisions are ignored.
 */
#include "kit/PlayAudioClipOnCollision.h"

#include "engine/FieldCodec.h"
#include "kit/KitSupport.h"

#include <algorithm>

namespace Raziroradu::Modules::Core {

void PlayAudioClipOnCollision::Reflect(engine::TypeBuilder<PlayAudioClipOnCollision>& t) {
  t.Field("audioSource", &PlayAudioClipOnCollision::audioSource)
      .Field("audioClip", &PlayAudioClipOnCollision::audioClip)
      .Field("minCollisionForce", &PlayAudioClipOnCollision::minCollisionForce)
      .Field("maxCollisionForce", &PlayAudioClipOnCollision::maxCollisionForce);
}

void PlayAudioClipOnCollision::Awake() {
  if (!audioSource) audioSource = engine::Ref<engine::AudioSource>(gameObject().GetComponent<engine::AudioSource>());
  engine::AudioSource* source = audioSource.Get();
  if (!source) {
    WarnField(*this, "audioSource", "no audio source given or found; collisions play nothing");
    return;
  }
  // Without a clip of its own, the component leaves the source's clip in place.
  if (audioClip) source->clip = audioClip;
}

float PlayAudioClipOnCollision::VolumeFor(float speed) const {
  const float span = maxCollisionForce - minCollisionForce;
  // An empty or reversed range would break the division, so it becomes a step at
  // maxCollisionForce: with both at 5, speed 4.9 gives 0 and 5 gives 1.
  if (span <= 0.0f) return speed >= maxCollisionForce ? 1.0f : 0.0f;
  // With a range of 2 to 10, speed 4 gives (4 - 2) / 8 = 0.25.
  return std::clamp((speed - minCollisionForce) / span, 0.0f, 1.0f);
}

void PlayAudioClipOnCollision::OnCollisionEnter(const physics::Collision& collision) {
  engine::AudioSource* source = audioSource.Get();
  if (!source || !isActiveAndEnabled()) return;
  source->volume = VolumeFor(glm::length(collision.relativeVelocity));
  source->Stop();
  source->Play();
}

}  // namespace Raziroradu::Modules::Core
