#pragma once
// Trigger volumes for sound: when a collider tagged "Player" enters, Trigger_PlaySound plays its
// source and Trigger_AmbienceSwitch moves the mix to its snapshot (group volumes) over 0.5 s.
// Without a source or snapshot they log "No AudioSource defined. Can't play audioclip.".

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "physics/Contacts.h"

#include <string>
#include <vector>

class Trigger_PlaySound : public engine::Component, public physics::ContactListener {
 public:
  engine::Ref<engine::AudioSource> audioSource;
  static void Reflect(engine::TypeBuilder<Trigger_PlaySound>& t);
  void OnTriggerEnter(const physics::Collision& other) override;
};

class Trigger_AmbienceSwitch : public engine::Component, public physics::ContactListener {
 public:
  std::string snapshotName;
  std::vector<std::string> groups;  // the snapshot: each group's volume, in order
  std::vector<float> volumes;
  static constexpr float kTransitionTime = 0.5f;
  static void Reflect(engine::TypeBuilder<Trigger_AmbienceSwitch>& t);
  void OnTriggerEnter(const physics::Collision& other) override;
};
