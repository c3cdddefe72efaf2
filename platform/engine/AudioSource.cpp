/*
 * Records each started clip with its start time and keeps an estimate of when the source falls
 * silent. With a backend installed the calls are also passed to it and it answers isPlaying;
 * without one, isPlaying compares the estimate with the engine clock.
 */
#include "engine/AudioSource.h"
#include "engine/FieldCodec.h"
#include "engine/Time.h"

#include <algorithm>

namespace engine {

void AudioSource::Awake() {
  if (playOnAwake && clip) Play();
}

void AudioSource::Play() {
  if (!clip) return;
  plays_.push_back(PlayRecord{clip->name(), Time::timeAsDouble(), false});
  // Pitch scales the duration: a 3 s clip at pitch 2 ends after 1.5 s. The floor keeps zero or
  // negative pitch from breaking the division.
  playingUntil_ = loop ? 1e300 : Time::timeAsDouble() + clip->length() / std::max(pitch, 0.01f);
  if (backend_) backend_->Play(*this, clip, 1.0f, false);
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float volumeScale) {
  if (!oneShot) return;
  plays_.push_back(PlayRecord{oneShot->name(), Time::timeAsDouble(), true});
  // The later end wins, so a short one-shot does not cut off a longer clip's estimate.
  playingUntil_ = std::max(playingUntil_, Time::timeAsDouble() + oneShot->length() / std::max(pitch, 0.01f));
  if (backend_) backend_->Play(*this, oneShot, volumeScale, true);
}

void AudioSource::Stop() {
  playingUntil_ = -1.0;
  if (backend_) backend_->StopSource(*this);
}

void AudioSource::Pause() {
  if (backend_) backend_->PauseSource(*this, true);
}

void AudioSource::UnPause() {
  if (backend_) backend_->PauseSource(*this, false);
}

bool AudioSource::isPlaying() const {
  if (backend_) return backend_->IsPlaying(*this);
  return Time::timeAsDouble() < playingUntil_;
}

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("playOnAwake", &AudioSource::playOnAwake);
  t.Field("pitch", &AudioSource::pitch)
      .Field("loop", &AudioSource::loop)
      .Field("spatialBlend", &AudioSource::spatialBlend)
      .Field("maxDistance", &AudioSource::maxDistance)
      .Field("outputGroup", &AudioSource::outputGroup);
}

}  // namespace engine
