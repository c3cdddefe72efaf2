#pragma once
// A knock: every contact that begins with another body plays the clip from the start, at a volume
// that follows the impact speed (the length of the relative velocity): 0 at minCollisionForce or
// slower, 1 at maxCollisionForce or faster, linear between. Its own object's audio source when none
// is set.

#include "engine/Assets.h"
#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "physics/Contacts.h"

#include <memory>

namespace Raziroradu::Modules::Core {

class PlayAudioClipOnCollision : public engine::Component, public physics::ContactListener {
 public:
  engine::Ref<engine::AudioSource> audioSource;
  std::shared_ptr<engine::AudioClip> audioClip;
  float minCollisionForce = 0.0f;
  float maxCollisionForce = 10.0f;

  void OnCollisionEnter(const physics::Collision& collision) override;
  // The volume for an impact of this speed.
  float VolumeFor(float speed) const;
  static void Reflect(engine::TypeBuilder<PlayAudioClipOnCollision>& t);

 protected:
  void Awake() override;
};

}  // namespace Raziroradu::Modules::Core
