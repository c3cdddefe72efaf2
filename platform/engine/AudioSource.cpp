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
  playingUntil_ = Time::timeAsDouble() + clip->length();
}

void AudioSource::PlayOneShot(const std::shared_ptr<AudioClip>& oneShot, float /*volumeScale*/) {
  if (!oneShot) return;
  plays_.push_back(PlayRecord{oneShot->name(), Time::timeAsDouble(), true});
  playingUntil_ = std::max(playingUntil_, Time::timeAsDouble() + oneShot->length());
}

void AudioSource::Stop() { playingUntil_ = -1.0; }

bool AudioSource::isPlaying() const { return Time::timeAsDouble() < playingUntil_; }

void AudioSource::Reflect(TypeBuilder<AudioSource>& t) {
  t.Field("clip", &AudioSource::clip).Field("volume", &AudioSource::volume).Field("playOnAwake", &AudioSource::playOnAwake);
}

}  // namespace engine
