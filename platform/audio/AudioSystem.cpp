/*
 * Turns the engine's audio sources and raw sample streams into voices of one mixer, and drives
 * that mixer either from SDL's audio thread or from a step in the engine's frame loop. Start picks
 * the driver, registers the object as the sources' backend and hooks two frame steps: one at Input
 * that mixes up to the frame's time when no device does, one at Render that copies volume, pitch
 * and position from live sources into their voices. A map from packed object handle to voice ids
 * links the two sides. One mutex guards the mixer, since the device callback mixes on its own
 * thread, and Stop has to close the device before it takes that mutex.
 */
#include "audio/AudioSystem.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"

#include <SDL2/SDL.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

namespace audio {

AudioSystem& AudioSystem::Instance() {
  static AudioSystem instance;
  return instance;
}

// Packs slot and generation into one map key, so a new object that reuses a slot gets a key of its
// own. Slot 3 with generation 2 gives 3 * 2^32 + 2. FrameStep takes the key apart again to look
// the object up, so both places must agree on the layout.
uint64_t AudioSystem::Key(const engine::AudioSource& s) {
  const engine::ObjectHandle h = s.Handle();
  return (static_cast<uint64_t>(h.slot) << 32) | h.generation;
}

// Returns false just for a second Start without a Stop between. A device that does not open
// changes output_ to Recording or Silent instead of failing, so callers who care ask output()
// afterwards.
bool AudioSystem::Start(OutputKind output, std::string& error, bool keepRecording) {
  if (started_) {
    error = "AudioSystem::Start(): started already";
    return false;
  }
  output_ = output;
  recording_.clear();
  keepDeviceBlocks_ = keepRecording && output == OutputKind::Device;
  framesMixed_ = 0;
  lastBlockNs_ = 0;
  // MixStep and ClockCorrection measure from this moment, so sound time zero is the engine time at
  // Start and not zero on the engine's clock.
  startTime_ = engine::Time::timeAsDouble();
  if (output == OutputKind::Device) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      SDL_AudioSpec want{}, have{};
      want.freq = kSampleRate;
      want.format = AUDIO_F32SYS;
      want.channels = 2;
      want.samples = 1024;
      want.callback = &AudioSystem::DeviceCallback;
      want.userdata = this;
      // The last argument allows no changes to the wanted format, so SDL converts if the hardware
      // differs and the callback can count on stereo floats at kSampleRate.
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }
    if (!device_) {
      engine::Log::Warning(std::string("AudioSystem::Start(): no sound device (") + SDL_GetError() + "), " +
                           (keepRecording ? "recording along the app's time" : "playing silently"));
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      output_ = keepRecording ? OutputKind::Recording : OutputKind::Silent;
      keepDeviceBlocks_ = false;
    }
  }
  engine::AudioSource::SetBackend(this);
  started_ = true;
  // The steps stay registered across Stop and Start. Without this flag a restart would add them
  // again and run each step twice per frame.
  if (!hooked_) {
    // Lives as long as the process; works only while started.
    // The frame's time has moved on when it begins: the sound up to that time is mixed first (before
    // taps are handled), so a sound started during the frame is heard from the frame's time, as its
    // picture is shown.
    engine::Engine::AddFacilityStep(
        engine::FramePhase::Input, [] {
          if (Instance().started_) Instance().MixStep();
        },
        /*first=*/true);
    engine::Engine::AddFacilityStep(engine::FramePhase::Render, [] {
      if (Instance().started_) Instance().FrameStep();
    });
    hooked_ = true;
  }
  // SDL opens a device paused. Letting it run comes last, so the callback does not start pulling
  // blocks before the state above is set.
  if (device_) SDL_PauseAudioDevice(device_, 0);
  return true;
}

void AudioSystem::Stop() {
  if (!started_) return;
  // Closing waits for a running callback to return, and the callback takes mutex_. Closing with
  // the lock held could therefore deadlock, so the lock is taken after this block.
  if (device_) {
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  std::lock_guard lock(mutex_);
  mixer_.StopAll();
  voices_.clear();
  clips_.clear();
  engine::AudioSource::SetBackend(nullptr);
  started_ = false;
}

// Runs on SDL's audio thread. It holds mutex_ for the whole mix, so whatever another thread does
// under that lock delays the block.
void AudioSystem::DeviceCallback(void* user, unsigned char* stream, int length) {
  auto* self = static_cast<AudioSystem*>(user);
  std::lock_guard lock(self->mutex_);
  // The length is in bytes and a stereo float frame takes 8 of them: 8192 bytes are 1024 frames.
  const size_t frames = static_cast<size_t>(length) / (2 * sizeof(float));
  auto* out = reinterpret_cast<float*>(stream);
  self->mixer_.Mix(out, frames);
  if (self->keepDeviceBlocks_) self->recording_.insert(self->recording_.end(), out, out + frames * 2);
  // The frame count is stored before the time stamp, and ClockCorrection reads them the other way
  // round, so a reader that sees the new stamp does not pair it with an older count.
  self->lastBlockFrames_ = static_cast<int64_t>(frames);
  self->lastBlockNs_ = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

int AudioSystem::PlayStream(std::shared_ptr<SampleStream> stream, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  const int id = mixer_.PlayStream(std::move(stream), params);
  TraceVoice(id, "stream plays");
  return id;
}

void AudioSystem::StopVoice(int voice) {
  std::lock_guard lock(mutex_);
  // Asked before the stop, since the mixer reports a stopping voice as not playing even while it
  // fades out.
  if (mixer_.IsPlaying(voice)) TraceVoice(voice, "stops");
  mixer_.Stop(voice);
}

void AudioSystem::PauseVoice(int voice, bool paused) {
  std::lock_guard lock(mutex_);
  TraceVoice(voice, paused ? "pauses" : "resumes");
  mixer_.SetPaused(voice, paused);
}

// The callers hold mutex_, which is not recursive, so the trace hook must not call back into
// methods that lock.
void AudioSystem::TraceVoice(int voice, const char* what) const {
  if (!trace_) return;
  char line[96];
  std::snprintf(line, sizeof line, "[sound] %.3f s voice %d %s", engine::Time::timeAsDouble(), voice, what);
  trace_(line);
}

void AudioSystem::UpdateVoice(int voice, const VoiceParams& params) {
  std::lock_guard lock(mutex_);
  mixer_.Update(voice, params);
}

double AudioSystem::ClockCorrection() const {
  if (!started_) return 0.0;
  if (output_ != OutputKind::Device) {
    std::lock_guard lock(mutex_);
    // The sound not mixed yet: 0.5 s after the start with 23520 frames mixed (0.49 s) gives 0.01
    // s. The lock keeps framesMixed_ steady while it is read.
    return std::max(0.0, engine::Time::timeAsDouble() - startTime_ - static_cast<double>(framesMixed_) / kSampleRate);
  }
  const int64_t last = lastBlockNs_;
  // No block has been mixed yet, so there is nothing to measure from.
  if (last == 0) return 0.0;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const double block = static_cast<double>(lastBlockFrames_) / kSampleRate;
  // Runs from minus one block up to 0. With blocks of 1024 frames (21.3 ms), 5 ms after the last
  // one the result is -16.3 ms; the clamp stops it at 0 when the next block is late.
  return std::clamp(static_cast<double>(now - last) * 1e-9, 0.0, block) - block;
}

// Caches by resolved path, so sources that share a file share one decoded copy. Play calls this
// before it locks, which keeps file reading and decoding from holding up the device callback.
std::shared_ptr<const ClipData> AudioSystem::Clip(const engine::AudioClip& clip) {
  const std::string path = engine::AssetDatabase::Resolve(clip.path(), "");
  if (auto it = clips_.find(path); it != clips_.end()) return it->second;
  std::string error;
  auto data = ClipData::Load(path, error);
  if (!data) engine::Log::Warning("AudioSystem: " + error);
  clips_[path] = data;  // a clip that cannot be read is not tried again
  return data;
}

// Builds the whole parameter set from the source's current fields, for a new voice and again for
// each frame's update. Without a main camera a spatial source plays unfaded and centred.
VoiceParams AudioSystem::ParamsFor(const engine::AudioSource& s, float volumeScale) const {
  VoiceParams p;
  p.volume = s.volume * volumeScale;
  p.pitch = s.pitch;
  p.loop = s.loop;
  p.group = s.outputGroup;
  const float blend = std::clamp(s.spatialBlend, 0.0f, 1.0f);
  if (blend > 0) {
    // The listener is the main camera: fades with distance, pans by the side the source is on.
    if (engine::Camera* listener = engine::Camera::main()) {
      const engine::Transform& lt = listener->gameObject().transform();
      const glm::vec3 d = s.gameObject().transform().position() - lt.position();
      const float dist = glm::length(d);
      // Falls linearly to zero at maxDistance: 5 units away with a maximum of 20 gives 0.75. The
      // lower bound on maxDistance avoids a division by zero.
      const float fade = std::clamp(1.0f - dist / std::max(s.maxDistance, 1e-3f), 0.0f, 1.0f);
      // The cosine between the direction to the source and the camera's right: 1 fully right, -1
      // fully left, 0 ahead or behind. A source on top of the camera has no direction and stays
      // centred.
      const float pan = dist > 1e-4f ? glm::dot(d / dist, lt.right()) : 0.0f;
      // Blends between the plain volume and the faded one: blend 0.5 with fade 0.75 scales the
      // volume by 0.875.
      p.volume *= 1.0f + blend * (fade - 1.0f);
      p.pan = blend * pan;
    }
  }
  return p;
}

void AudioSystem::Trace(const engine::AudioSource& source, const std::string& what) const {
  if (!trace_) return;
  char at[32];
  std::snprintf(at, sizeof at, "%.3f s ", engine::Time::timeAsDouble());
  trace_(std::string("[sound] ") + at + source.gameObject().name() + ": " + what);
}

// Returns the mixer's voice id, or 0 when there is no clip or its data is missing or empty.
// One-shots pile up beside the main voice, while a normal play replaces it.
int AudioSystem::Play(engine::AudioSource& source, const std::shared_ptr<engine::AudioClip>& clip, float volumeScale,
                      bool oneShot) {
  if (!clip) return 0;
  auto data = Clip(*clip);
  if (trace_) {
    char params[96];
    std::snprintf(params, sizeof params, " volume %.2f pitch %.2f%s%s", static_cast<double>(source.volume * volumeScale),
                  static_cast<double>(source.pitch), oneShot ? " one-shot" : (source.loop ? " loop" : ""),
                  source.outputGroup.empty() ? "" : (" group " + source.outputGroup).c_str());
    Trace(source, "play " + clip->path() + params);
  }
  std::lock_guard lock(mutex_);
  SourceVoices& v = voices_[Key(source)];
  VoiceParams params = ParamsFor(source, volumeScale);
  if (oneShot) {
    params.loop = false;
    const int id = mixer_.Play(data, params);
    // The scale is kept with the id because FrameStep rebuilds the parameters from the source and
    // would otherwise lose it.
    if (id) v.oneShots.push_back({id, volumeScale});
    return id;
  }
  if (v.main) mixer_.Stop(v.main);  // a source plays one clip at a time
  v.main = mixer_.Play(data, params);
  return v.main;
}

void AudioSystem::StopSource(engine::AudioSource& source) {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(Key(source));
  if (it == voices_.end()) return;
  Trace(source, "stop");
  // A main id of 0 matches no voice, as mixer ids start at 1, so a source that has only played
  // one-shots needs no special case.
  mixer_.Stop(it->second.main);
  for (auto [id, scale] : it->second.oneShots) mixer_.Stop(id);
  // The entry can go at once: voices that still fade out belong to the mixer and finish there.
  voices_.erase(it);
}

void AudioSystem::PauseSource(engine::AudioSource& source, bool paused) {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(Key(source));
  if (it == voices_.end()) return;
  Trace(source, paused ? "pause" : "unpause");
  mixer_.SetPaused(it->second.main, paused);
  for (auto [id, scale] : it->second.oneShots) mixer_.SetPaused(id, paused);
}

// Paused voices count as playing, because the mixer leaves out just those that are stopping or
// gone.
bool AudioSystem::IsPlaying(const engine::AudioSource& source) const {
  std::lock_guard lock(mutex_);
  auto it = voices_.find(Key(source));
  if (it == voices_.end()) return false;
  if (mixer_.IsPlaying(it->second.main)) return true;
  return std::any_of(it->second.oneShots.begin(), it->second.oneShots.end(),
                     [this](const auto& v) { return mixer_.IsPlaying(v.first); });
}

void AudioSystem::FrameStep() {
  std::lock_guard lock(mutex_);
  // An app in the background is silent, as on a device; its sounds go on where they were on return.
  mixer_.SetHeld(engine::Application::isPaused());
  // Sources that are gone stop; the rest follow their volume, pitch and place.
  for (auto it = voices_.begin(); it != voices_.end();) {
    engine::ObjectHandle h{static_cast<uint32_t>(it->first >> 32), static_cast<uint32_t>(it->first & 0xffffffffu)};
    // Null when the object is gone or is not an audio source; either way its voices are stopped
    // and its entry dropped.
    auto* source = dynamic_cast<engine::AudioSource*>(engine::Object::Lookup(h));
    if (!source) {
      if (trace_ && (mixer_.IsPlaying(it->second.main) || !it->second.oneShots.empty())) {
        char at[96];
        std::snprintf(at, sizeof at, "[sound] %.3f s a destroyed source's sound stops", engine::Time::timeAsDouble());
        trace_(at);
      }
      mixer_.Stop(it->second.main);
      for (auto [id, scale] : it->second.oneShots) mixer_.Stop(id);
      it = voices_.erase(it);
      continue;
    }
    if (it->second.main) mixer_.Update(it->second.main, ParamsFor(*source, 1.0f));
    // Ended one-shots are dropped before the update, so the list does not grow with each shot a
    // long-lived source fires.
    std::erase_if(it->second.oneShots, [this](const auto& v) { return !mixer_.IsPlaying(v.first); });
    for (auto [id, scale] : it->second.oneShots) {
      VoiceParams p = ParamsFor(*source, scale);
      // ParamsFor copies the source's loop flag, which would make a one-shot on a looping source
      // repeat forever.
      p.loop = false;
      mixer_.Update(id, p);
    }
    ++it;
  }
}

void AudioSystem::MixStep() {
  if (output_ == OutputKind::Device) return;
  std::lock_guard lock(mutex_);
  // Set here as well as in FrameStep, because this step comes earlier in the frame and would
  // otherwise mix with the previous frame's state.
  mixer_.SetHeld(engine::Application::isPaused());
  // Exactly as many frames as the clock has moved since the start, so rounding never drifts.
  const auto target = static_cast<int64_t>(std::llround((engine::Time::timeAsDouble() - startTime_) * kSampleRate));
  const int64_t frames = target - framesMixed_;
  // A clock that stands still or has moved by less than a sample leaves nothing to mix.
  if (frames <= 0) return;
  scratch_.resize(static_cast<size_t>(frames) * 2);
  mixer_.Mix(scratch_.data(), static_cast<size_t>(frames));
  framesMixed_ = target;
  // In Silent mode the samples are dropped, yet the voices have advanced and end on time.
  if (output_ == OutputKind::Recording) recording_.insert(recording_.end(), scratch_.begin(), scratch_.end());
}

void AudioSystem::SetGroupVolume(const std::string& group, float volume) {
  std::lock_guard lock(mutex_);
  mixer_.SetGroupVolume(group, volume);
}

void AudioSystem::TransitionTo(const Snapshot& snapshot, float seconds) {
  std::lock_guard lock(mutex_);
  mixer_.TransitionTo(snapshot, seconds);
}

float AudioSystem::GroupVolume(const std::string& group) {
  std::lock_guard lock(mutex_);
  return mixer_.GroupVolume(group);
}

// Writes a 32-bit float WAV, so the samples are stored as mixed, without rounding to integers.
bool AudioSystem::WriteRecording(const std::string& path, std::string& error) const {
  SF_INFO info{};
  info.samplerate = kSampleRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) {
    error = "AudioSystem::WriteRecording(): cannot write " + path;
    return false;
  }
  // libsndfile counts frames here, while the vector counts single floats, two per frame.
  sf_writef_float(f, recording_.data(), static_cast<sf_count_t>(recording_.size() / 2));
  sf_close(f);
  return true;
}

}  // namespace audio
