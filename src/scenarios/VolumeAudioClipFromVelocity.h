#pragma once
// A sound that follows how fast something moves: every frame the speed of movingTransform (world or
// local) gives t = (speed − minVelocity + 0.001) ÷ maxVelocity, clamped to 0 … 1, and the volume
// (VolumeAudioClipFromVelocity) or the pitch (PitchAudioClipFromVelocity) becomes 0.8 … 1.2 by t.

#include "engine/AudioSource.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "engine/TypeRegistry.h"

#include <glm/glm.hpp>

class VelocityAudioBase : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> movingTransform;
  engine::Ref<engine::AudioSource> audioSource;
  bool useLocalPosition = false;
  float minVelocity = 0.0f;
  float maxVelocity = 1.0f;
  static void Reflect(engine::TypeBuilder<VelocityAudioBase>& t);
  // 0.8 … 1.2 for a speed.
  float ValueFor(float speed) const;

 protected:
  void Start() override;
  void Update() override;
  virtual void Apply(engine::AudioSource& source, float value) = 0;

 private:
  glm::vec3 Where() const;
  glm::vec3 last_{0.0f};
};

class VolumeAudioClipFromVelocity : public VelocityAudioBase {
 public:
  static void Reflect(engine::TypeBuilder<VolumeAudioClipFromVelocity>& t) { t.Base<VelocityAudioBase>(); }

 protected:
  void Apply(engine::AudioSource& source, float value) override { source.volume = value; }
};

class PitchAudioClipFromVelocity : public VelocityAudioBase {
 public:
  static void Reflect(engine::TypeBuilder<PitchAudioClipFromVelocity>& t) { t.Base<VelocityAudioBase>(); }

 protected:
  void Apply(engine::AudioSource& source, float value) override { source.pitch = value; }
};
