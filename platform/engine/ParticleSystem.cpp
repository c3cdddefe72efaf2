#include "engine/ParticleSystem.h"

#include "engine/FieldCodec.h"
#include "engine/Time.h"

namespace engine {

void ParticleSystem::Awake() {
  if (playOnAwake) Play();
}

void ParticleSystem::Play() {
  playing_ = true;
  startedAt_ = Time::timeAsDouble();
  ++playCount_;
}

void ParticleSystem::Stop() { playing_ = false; }

bool ParticleSystem::isPlaying() const {
  return playing_ && (loop || Time::timeAsDouble() - startedAt_ < duration);
}

void ParticleSystem::Reflect(TypeBuilder<ParticleSystem>& t) {
  t.Field("playOnAwake", &ParticleSystem::playOnAwake).Field("duration", &ParticleSystem::duration).Field("loop", &ParticleSystem::loop);
}

}  // namespace engine
