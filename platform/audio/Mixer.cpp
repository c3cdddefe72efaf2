/*
 * Sums voices into stereo blocks on the thread that calls Mix, and takes no lock itself, so the
 * owner has to serialize calls. The other methods mostly change targets and flags, which Mix turns
 * into sound: it moves group volumes, glides gains, fades clip voices in and out, removes finished
 * voices and limits the sum. Voices are addressed by ids that count up from 1, so 0 means that
 * nothing was started and an id that has ended matches nothing.
 */
#include "audio/Mixer.h"

#include <algorithm>
#include <cmath>

namespace audio {

int Mixer::Play(std::shared_ptr<const ClipData> clip, const VoiceParams& params) {
  if (!clip || clip->frames() == 0) return 0;
  voices_.push_back({nextId_, std::move(clip), params});
  return nextId_++;
}

int Mixer::PlayStream(std::shared_ptr<SampleStream> stream, const VoiceParams& params) {
  if (!stream) return 0;
  Voice v{nextId_, nullptr, params};
  v.stream = std::move(stream);
  voices_.push_back(std::move(v));
  return nextId_++;
}

// Streams and clip voices that are not audible go at once. An audible clip voice is marked
// instead, and Mix fades it out and removes it.
void Mixer::Stop(int voice) {
  std::erase_if(voices_, [voice](const Voice& v) { return v.id == voice && (v.stream || v.fade <= 0.0f); });
  for (Voice& v : voices_) {
    if (v.id == voice) v.stopping = true;
  }
}

void Mixer::SetPaused(int voice, bool paused) {
  for (Voice& v : voices_) {
    if (v.id == voice) v.paused = paused;
  }
}

bool Mixer::IsPlaying(int voice) const {
  return std::any_of(voices_.begin(), voices_.end(), [voice](const Voice& v) { return v.id == voice && !v.stopping; });
}

void Mixer::Update(int voice, const VoiceParams& params) {
  for (Voice& v : voices_) {
    if (v.id == voice) v.params = params;
  }
}

void Mixer::StopAll() { voices_.clear(); }

// Setting a volume directly ends a running transition, as a duration of 0 keeps Mix from moving
// the group.
void Mixer::SetGroupVolume(const std::string& group, float volume) {
  Group& g = groups_[group];
  g.volume = g.from = g.to = volume;
  g.duration = 0;
}

float Mixer::GroupVolume(const std::string& group) const {
  auto it = groups_.find(group);
  return it == groups_.end() ? 1.0f : it->second.volume;
}

void Mixer::TransitionTo(const Snapshot& snapshot, float seconds) {
  for (const auto& [name, volume] : snapshot.groupVolumes) {
    Group& g = groups_[name];
    // Starts from the volume reached so far, so a transition that interrupts another does not
    // jump.
    g.from = g.volume;
    g.to = volume;
    g.elapsed = 0;
    g.duration = std::max(0.0f, seconds);
    if (g.duration == 0) g.volume = volume;
  }
}

// A stream never ends by itself here, even when it delivers no frames; it stays until Stop.
bool Mixer::Finished(const Voice& v) const {
  if (v.stopping) return v.fade <= 0.0f;
  return !v.stream && !v.params.loop && v.position >= static_cast<double>(v.clip->frames());
}

void Mixer::Mix(float* out, size_t frames) {
  std::fill(out, out + frames * 2, 0.0f);
  if (frames == 0) return;
  // Group volumes move once per block, by the block's length.
  const double blockSeconds = static_cast<double>(frames) / kSampleRate;
  // Runs before the voices and regardless of the hold, so transitions go on while the voices stand
  // still.
  for (auto& [name, g] : groups_) {
    if (g.duration > 0 && g.elapsed < g.duration) {
      g.elapsed = std::min(g.duration, g.elapsed + blockSeconds);
      g.volume = g.from + (g.to - g.from) * static_cast<float>(g.elapsed / g.duration);
    }
  }
  const float fadeStep = 1.0f / kFadeFrames;
  for (Voice& v : voices_) {
    const float gain = std::max(0.0f, v.params.volume) * GroupVolume(v.params.group) * master_;
    const float pan = std::clamp(v.params.pan, -1.0f, 1.0f);
    // Panning turns down the far side and leaves the near one: pan 0.5 gives left half the gain
    // and right all of it.
    const float left = gain * std::min(1.0f, 1.0f - pan), right = gain * std::min(1.0f, 1.0f + pan);
    // The first block has no earlier gain to glide from, so it starts at the target; the fade-in
    // softens a clip's start.
    if (v.left < 0) {
      v.left = left;
      v.right = right;
    }
    // A change of volume or pan glides over the block instead of stepping (zipper noise).
    const float dl = (left - v.left) / static_cast<float>(frames), dr = (right - v.right) / static_cast<float>(frames);
    float gl = v.left, gr = v.right;
    v.left = left;
    v.right = right;
    if (v.stream) {
      // Read is not called while the stream is silent, so no frames are taken from it and lost.
      if (v.paused || v.stopping || held_) continue;
      streamScratch_.assign(frames * 2, 0.0f);
      const size_t got = std::min(frames, v.stream->Read(streamScratch_.data(), frames));
      for (size_t i = 0; i < got; ++i, gl += dl, gr += dr) {
        out[i * 2] += streamScratch_[i * 2] * gl;
        out[i * 2 + 1] += streamScratch_[i * 2 + 1] * gr;
      }
      continue;
    }
    const bool silent = v.paused || v.stopping || held_;
    if (silent && v.fade <= 0.0f) continue;  // held where it paused
    const double step = std::clamp(v.params.pitch, 0.01f, 8.0f);
    const auto& s = v.clip->samples;
    const size_t n = v.clip->frames();
    for (size_t i = 0; i < frames; ++i, gl += dl, gr += dr) {
      // Moves 1/120 per frame, so a full fade takes 120 frames. A pause lifted halfway turns the
      // fade round from where it is.
      v.fade = silent ? std::max(0.0f, v.fade - fadeStep) : std::min(1.0f, v.fade + fadeStep);
      // Leaves the position where the sound faded out, so a resumed voice goes on from there.
      if (silent && v.fade <= 0.0f) break;
      if (v.position >= static_cast<double>(n)) {
        if (!v.params.loop) break;
        // Keeps the fraction past the end, so a loop does not drift: position 100.5 in a clip of
        // 100 frames becomes 0.5.
        v.position = std::fmod(v.position, static_cast<double>(n));
      }
      const auto i0 = static_cast<size_t>(v.position);
      // The last frame blends into the first when looping, for a seamless join, and otherwise into
      // itself.
      const size_t i1 = i0 + 1 < n ? i0 + 1 : (v.params.loop ? 0 : i0);
      const auto t = static_cast<float>(v.position - static_cast<double>(i0));
      out[i * 2] += (s[i0 * 2] * (1 - t) + s[i1 * 2] * t) * gl * v.fade;
      out[i * 2 + 1] += (s[i0 * 2 + 1] * (1 - t) + s[i1 * 2 + 1] * t) * gr * v.fade;
      v.position += step;
    }
  }
  std::erase_if(voices_, [this](const Voice& v) { return Finished(v); });
  // A peak limiter, both sides by one gain so the balance holds: the gain falls at once to what keeps
  // the sum at the threshold and recovers slowly, so the wave keeps its shape instead of being clipped.
  const float release = std::exp(-1.0f / (kLimitReleaseSeconds * kSampleRate));
  for (size_t i = 0; i < frames; ++i) {
    const float peak = std::max(std::abs(out[i * 2]), std::abs(out[i * 2 + 1]));
    const float needed = peak > kLimitThreshold ? kLimitThreshold / peak : 1.0f;
    // A peak of 1.8 needs gain 0.5 and gets it on that very sample. Afterwards the gap to 1
    // shrinks exponentially: from 0.5 to about 0.18 after 0.2 s.
    limitGain_ = std::min(needed, 1.0f - (1.0f - limitGain_) * release);
    out[i * 2] *= limitGain_;
    out[i * 2 + 1] *= limitGain_;
  }
}

}  // namespace audio
