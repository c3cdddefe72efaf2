/*
 * Each Update divides the distance moved since the last frame by the frame time, maps that speed
 * through ValueFor and hands the result to the subclass's Apply, with last_ carrying the position
 * between frames.
 */
#include "scenarios/VolumeAudioClipFromVelocity.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <algorithm>

void VelocityAudioBase::Reflect(engine::TypeBuilder<VelocityAudioBase>& t) {
  t.Field("movingTransform", &VelocityAudioBase::movingTransform)
      .Field("audioSource", &VelocityAudioBase::audioSource)
      .Field("useLocalPosition", &VelocityAudioBase::useLocalPosition)
      .Field("minVelocity", &VelocityAudioBase::minVelocity)
      .Field("maxVelocity", &VelocityAudioBase::maxVelocity);
}

float VelocityAudioBase::ValueFor(float speed) const {
  // With minVelocity 2 and maxVelocity 10, a speed of 7 gives t = 5.001 / 10, so about 1.0 comes
  // out. A maxVelocity of 0 or less skips the division and gives 1.2.
  const float t = maxVelocity > 0.0f ? std::clamp((speed - minVelocity + 0.001f) / maxVelocity, 0.0f, 1.0f) : 1.0f;
  return 0.8f + 0.4f * t;
}

glm::vec3 VelocityAudioBase::Where() const {
  engine::SceneObject* o = movingTransform.Get();
  if (!o) return glm::vec3(0.0f);
  return useLocalPosition ? o->transform().localPosition : o->transform().position();
}

// Without this the first Update would measure a jump from the origin.
void VelocityAudioBase::Start() { last_ = Where(); }

void VelocityAudioBase::Update() {
  const glm::vec3 now = Where();
  const float dt = engine::Time::deltaTime();
  const float speed = dt > 0.0f ? glm::length(now - last_) / dt : 0.0f;
  last_ = now;
  if (auto* source = audioSource.Get()) Apply(*source, ValueFor(speed));
}
