/*
 * Plays a video by moving frames from a background decoder to a camera, one step per Update.
 * Prepare creates the decoder, and a later Update finds it open, starts the sound and shows the
 * first picture. Play, Pause and SetFrame mostly set flags that Update acts on, so they may be
 * called before the stream is open. While playing, the clock follows the sound when there is any
 * and engine time otherwise, and frames are shown as it reaches their times. Stop drops the
 * decoder and the playback state, so playing again means preparing again.
 */
#include "video/VideoPlayer.h"

#include "audio/AudioSystem.h"
#include "engine/Application.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "render/CameraPictures.h"
#include "video/detail/MediaDecoder.h"

#include <algorithm>
#include <cmath>

namespace video {

namespace {

// Under the engine's manual clock the player waits for its workers wherever the result would
// otherwise depend on how fast they are, so a run gives the same frames at the same engine times.
// The wait is bounded so a stuck stream cannot hang the frame loop.
constexpr int kDeterministicWaitMs = 15000;
// Tolerance in seconds, so a frame whose time equals the clock except for rounding counts as due.
constexpr double kTimeEpsilon = 1e-4;

bool ManualTime() { return dynamic_cast<engine::ManualClock*>(&engine::Engine::clock()) != nullptr; }

}  // namespace

struct VideoPlayer::Impl {
  std::unique_ptr<detail::MediaDecoder> decoder;
  std::string preparedUrl;
  std::optional<detail::MediaInfo> info;
  bool prepared = false;
  // A request to play, kept while the stream is still opening; playing becomes true only once it
  // is prepared.
  bool wantPlay = false;
  bool playing = false;
  bool paused = false;
  bool ended = false;
  bool appPaused = false;  // held still while the application is paused; playing resumes with it
  bool errorReported = false;
  std::string pendingError;
  bool seekPending = false;
  int64_t seekTarget = 0;
  // A frame asked for before the frame count and rate are known; Update hands it to SetFrame once
  // they are.
  std::optional<int64_t> seekBeforePrepared;
  int voice = 0;
  // True when the stream's sound got a voice, which then drives the clock.
  bool audioClock = false;
  double clock = 0.0;

  std::shared_ptr<std::vector<uint8_t>> pixels;
  int pictureWidth = 0, pictureHeight = 0;
  int64_t frame = -1;
  double frameTime = 0.0;
  // Goes up with each shown picture and is not reset by Stop, so a copy made before a restart is
  // never mistaken for the current one.
  uint64_t pictureId = 0;
  engine::ObjectHandle shownOn;
  mutable VideoPicture picture;
  mutable uint64_t pictureCopied = 0;
  VideoPlayerStats stats;
};

VideoPlayer::VideoPlayer() : impl_(std::make_unique<Impl>()) { impl_->appPaused = engine::Application::isPaused(); }

// This body runs before impl_ is destroyed, so the voice is stopped while the decoder feeding it
// still exists.
VideoPlayer::~VideoPlayer() {
  if (impl_->shownOn.slot) render::CameraPictures::Clear(impl_->shownOn);
  if (impl_->voice) audio::AudioSystem::Instance().StopVoice(impl_->voice);
}

void VideoPlayer::Prepare() {
  Impl& m = *impl_;
  // Preparing the same address again keeps the running decoder; another address stops the old one
  // first.
  if (m.decoder && m.preparedUrl == url) return;
  if (m.decoder) Stop();
  m.errorReported = false;
  if (url.empty()) {
    // Kept for the next Update to raise, so listeners hear of it from the frame loop and not from
    // inside this call.
    m.pendingError = "No source address to play";
    return;
  }
  m.preparedUrl = url;
  const bool sound = audioOutputMode != VideoAudioOutputMode::None && audio::AudioSystem::Instance().started();
  m.decoder = std::make_unique<detail::MediaDecoder>(url, sound, 2);
  // Cleared here and not in Stop, so the figures of a finished run stay readable.
  m.stats = {};
}

void VideoPlayer::Play() {
  Impl& m = *impl_;
  if (!m.decoder) Prepare();
  m.wantPlay = true;
  m.paused = false;
  // Not open yet: the request is recorded, and Update calls Play again once the stream is
  // prepared.
  if (!m.prepared) return;
  if (m.ended) {
    SetFrame(0);
    m.ended = false;
  }
  m.playing = true;
  // While the application is paused the voice stays silent; OnApplicationPause starts it on
  // return.
  if (m.voice && !m.appPaused) audio::AudioSystem::Instance().PauseVoice(m.voice, false);
}

void VideoPlayer::Pause() {
  Impl& m = *impl_;
  m.wantPlay = false;
  m.playing = false;
  m.paused = true;
  if (m.voice) audio::AudioSystem::Instance().PauseVoice(m.voice, true);
}

void VideoPlayer::Stop() {
  Impl& m = *impl_;
  // The voice goes before the decoder, because it plays from the decoder's audio ring.
  if (m.voice) audio::AudioSystem::Instance().StopVoice(m.voice);
  m.voice = 0;
  m.decoder.reset();  // stops and joins its threads; blocking reads are cut short
  if (m.shownOn.slot) render::CameraPictures::Clear(m.shownOn);
  m.shownOn = {};
  m.preparedUrl.clear();
  m.info.reset();
  m.prepared = m.wantPlay = m.playing = m.paused = m.ended = m.seekPending = false;
  m.seekBeforePrepared.reset();
  m.pendingError.clear();
  m.audioClock = false;
  m.clock = 0.0;
  m.pixels.reset();
  m.frame = -1;
  m.frameTime = 0.0;
}

bool VideoPlayer::isPrepared() const { return impl_->prepared; }
bool VideoPlayer::isPlaying() const {
  if (impl_->appPaused) return false;
  // A requested play counts as playing while the stream is still opening.
  return impl_->playing || (impl_->wantPlay && impl_->decoder && !impl_->prepared);
}
bool VideoPlayer::isPaused() const { return impl_->paused; }

int64_t VideoPlayer::frame() const { return impl_->seekPending ? impl_->seekTarget : impl_->frame; }

void VideoPlayer::SetFrame(int64_t target) {
  Impl& m = *impl_;
  if (!m.decoder) return;
  if (!m.prepared) {
    m.seekBeforePrepared = target;
    return;
  }
  const int64_t last = std::max<int64_t>(0, m.info->frameCount - 1);
  // With 300 frames a target of 500 becomes 299, and at 30 frames per second the clock moves to
  // about 9.97 s. An unknown count of 0 allows only frame 0.
  m.seekTarget = std::clamp<int64_t>(target, 0, last);
  m.decoder->Seek(m.seekTarget);
  m.seekPending = true;
  m.ended = false;
  m.clock = static_cast<double>(m.seekTarget) / m.info->frameRate;
  // The jump starts a new measurement, so the largest offset covers only what is played after it.
  m.stats.maxAvOffset = 0.0;
}

uint64_t VideoPlayer::frameCount() const { return impl_->info ? static_cast<uint64_t>(std::max<int64_t>(0, impl_->info->frameCount)) : 0; }
float VideoPlayer::frameRate() const { return impl_->info ? static_cast<float>(impl_->info->frameRate) : 0.0f; }

double VideoPlayer::time() const {
  const Impl& m = *impl_;
  if (!m.info) return 0.0;
  if (m.seekPending) return static_cast<double>(m.seekTarget) / m.info->frameRate;
  // The clock can run past the last frame, so it is held within the video's length; when not
  // playing, the shown frame's own time counts.
  if (m.playing) return std::clamp(m.clock, 0.0, m.info->duration);
  return m.frame >= 0 ? m.frameTime : 0.0;
}

double VideoPlayer::length() const { return impl_->info ? impl_->info->duration : 0.0; }
int VideoPlayer::width() const { return impl_->info ? impl_->info->width : 0; }
int VideoPlayer::height() const { return impl_->info ? impl_->info->height : 0; }

const VideoPicture* VideoPlayer::picture() const {
  const Impl& m = *impl_;
  if (!m.pixels) return nullptr;
  // Pixels are copied only when asked for and once per shown picture. The returned pointer stays
  // the same, and a later call may overwrite what it points to.
  if (m.pictureCopied != m.pictureId) {
    m.picture.width = m.pictureWidth;
    m.picture.height = m.pictureHeight;
    m.picture.frame = m.frame;
    m.picture.time = m.frameTime;
    m.picture.pixels = *m.pixels;
    m.pictureCopied = m.pictureId;
  }
  return &m.picture;
}

const VideoPlayerStats& VideoPlayer::stats() const { return impl_->stats; }

void VideoPlayer::Start() {
  if (playOnAwake) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::OnApplicationPause(bool paused) {
  Impl& m = *impl_;
  if (m.appPaused == paused) return;
  m.appPaused = paused;
  // The sound stops and starts with the picture, so its clock does not run on while the app is away.
  if (m.voice && m.playing) audio::AudioSystem::Instance().PauseVoice(m.voice, paused);
}
void VideoPlayer::OnDestroy() { Stop(); }

void VideoPlayer::Update() {
  Impl& m = *impl_;
  const bool manual = ManualTime();
  // Halts playback and reports the error. With errorReported set, Update leaves the decoder alone
  // until Prepare starts a new one.
  auto raise = [&](const std::string& text) {
    m.errorReported = true;
    m.playing = false;
    m.wantPlay = false;
    if (m.voice) audio::AudioSystem::Instance().PauseVoice(m.voice, true);
    engine::Log::Warning("VideoPlayer: " + text);
    errorReceived.Invoke(*this, text);
  };
  if (!m.pendingError.empty()) {
    // Taken out before raising, so an error set by a listener that calls Prepare is kept for the
    // next Update.
    const std::string text = std::move(m.pendingError);
    m.pendingError.clear();
    raise(text);
    return;
  }
  if (!m.decoder || m.errorReported) return;
  detail::MediaDecoder& d = *m.decoder;

  auto show = [&](const detail::DecodedFrame& f) {
    m.pixels = f.pixels;
    m.pictureWidth = f.width;
    m.pictureHeight = f.height;
    m.frame = f.index;
    m.frameTime = f.time;
    ++m.pictureId;
    ++m.stats.framesShown;
    engine::Camera* camera = targetCamera.Get();
    const engine::ObjectHandle on = camera ? camera->Handle() : engine::ObjectHandle{};
    // When the target camera has changed or gone, the picture is removed from the one that showed
    // it before.
    if (m.shownOn.slot && !(m.shownOn == on)) render::CameraPictures::Clear(m.shownOn);
    if (camera) render::CameraPictures::Show(on, {f.pixels, f.width, f.height, m.pictureId});
    m.shownOn = on;
    if (sendFrameReadyEvents) frameReady.Invoke(*this, f.index);
  };
  auto updateStats = [&] {
    m.stats.queueHighWater = d.queueHighWater();
    m.stats.framesDecoded = d.framesDecoded();
  };

  if (!m.prepared) {
    if (manual) d.WaitOpened(kDeterministicWaitMs);
    if (const std::string e = d.error(); !e.empty()) return raise(e);
    m.info = d.info();
    // Still opening; the next Update looks again.
    if (!m.info) return;
    m.prepared = true;
    m.clock = 0.0;
    if (m.info->hasAudio) {
      audio::VoiceParams params;
      params.volume = volume;
      params.group = audioGroup;
      m.voice = audio::AudioSystem::Instance().PlayStream(d.audioRing(), params);
      // Held until Play, so no sound runs ahead of the first picture.
      if (m.voice) audio::AudioSystem::Instance().PauseVoice(m.voice, true);
      m.audioClock = m.voice != 0;
    }
    if (m.seekBeforePrepared) {
      const int64_t target = *m.seekBeforePrepared;
      m.seekBeforePrepared.reset();
      SetFrame(target);
    } else {
      // The first picture is shown as soon as it is decoded, before playback starts.
      m.seekPending = true;
      // No Seek is needed: the new decoder's front frame is taken as the first picture.
      m.seekTarget = 0;
    }
    prepareCompleted.Invoke(*this);
    if (!m.decoder) return;  // stopped by a listener
    if (playWhenPrepared || m.wantPlay) Play();
  }
  if (const std::string e = d.error(); !e.empty()) return raise(e);
  if (m.voice) {
    audio::VoiceParams params;
    // Passed on each Update, so changes to volume or group are heard during playback.
    params.volume = volume;
    params.group = audioGroup;
    audio::AudioSystem::Instance().UpdateVoice(m.voice, params);
  }

  // A seek (or the first picture) waits for the sought frame; the clock holds still meanwhile.
  if (m.seekPending) {
    if (manual) d.WaitForFrames(0, kDeterministicWaitMs);
    if (const detail::DecodedFrame* f = d.Front()) {
      const detail::DecodedFrame shown = *f;
      d.PopFront();
      m.seekPending = false;
      // The clock takes the time of the frame that arrived, which need not equal the one SetFrame
      // computed.
      m.clock = shown.time;
      show(shown);
      if (!m.decoder) return;  // stopped by a frame-ready listener
    } else if (d.videoEnded()) {
      // No frame will come any more, so the seek is given up instead of holding the clock forever.
      m.seekPending = false;
    }
    updateStats();
    if (const std::string e = d.error(); !e.empty()) return raise(e);
    return;
  }
  if (!m.playing || m.appPaused) return;

  const double frameSeconds = 1.0 / m.info->frameRate;
  detail::AudioRing& ring = *d.audio();
  double audioTime = 0.0;
  if (m.audioClock && !ring.ended()) {
    const double correction = audio::AudioSystem::Instance().ClockCorrection();
    if (manual && correction > 0) ring.WaitFor(static_cast<size_t>(std::ceil(correction * audio::kSampleRate)), kDeterministicWaitMs);
    const double buffered = static_cast<double>(ring.BufferedFrames()) / audio::kSampleRate;
    // The correction is capped by the sound actually buffered: with a correction of 0.02 s and
    // 0.005 s buffered, the time moves only 0.005 s past what was played.
    audioTime = ring.PlayedTime() + std::min(correction, buffered);
    // Taking the larger value keeps the clock from stepping back.
    m.clock = std::max(m.clock, audioTime);
  } else {
    // Without sound, or once it has ended before the picture, engine time carries the clock on.
    m.clock += engine::Time::deltaTime();
  }

  // Every frame due by now: the latest is shown, the ones before it were late.
  std::optional<detail::DecodedFrame> due;
  // At 25 frames per second with the clock at 0.125, waiting frames at 0.08 and 0.12 are both due:
  // 0.08 counts as dropped, 0.12 is shown and 0.16 stays queued.
  while (true) {
    const detail::DecodedFrame* f = d.Front();
    if (!f) {
      // In real time an empty queue ends the search and the old picture stays up; under the manual
      // clock it waits, so the result does not depend on decoding speed.
      if (!manual || d.videoEnded() || !d.error().empty()) break;
      d.WaitForFrames(0, kDeterministicWaitMs);
      if (!d.Front()) break;
      continue;
    }
    if (f->time > m.clock + kTimeEpsilon) break;
    if (due) ++m.stats.framesDropped;
    due = *f;
    d.PopFront();
  }
  if (due) {
    show(*due);
    if (!m.decoder) return;  // stopped by a frame-ready listener
  }
  if (m.audioClock && !ring.ended() && m.frame >= 0) {
    // In step when the sound's clock lies within the shown frame's time on screen.
    const double start = m.frameTime, end = m.frameTime + frameSeconds;
    // Negative when the sound is behind the frame, positive when ahead: for a frame on screen from
    // 2.00 to 2.04, sound at 1.98 gives -0.02 and at 2.07 gives 0.03.
    m.stats.lastAvOffset = audioTime < start ? audioTime - start : (audioTime > end ? audioTime - end : 0.0);
    m.stats.maxAvOffset = std::max(m.stats.maxAvOffset, std::abs(m.stats.lastAvOffset));
  }
  updateStats();
  if (const std::string e = d.error(); !e.empty()) return raise(e);

  // The end: the last frame has had its time on screen.
  if (d.videoEnded() && m.clock + kTimeEpsilon >= m.frameTime + frameSeconds) {
    if (isLooping) {
      // Playing stays true, so playback goes on by itself once the first frame has arrived.
      SetFrame(0);
    } else {
      m.playing = false;
      m.wantPlay = false;
      // Makes the next Play start over from frame 0.
      m.ended = true;
      if (m.voice) audio::AudioSystem::Instance().PauseVoice(m.voice, true);
    }
    // Raised for looping and final ends alike, after the state is settled, so a listener may call
    // Play to restart.
    loopPointReached.Invoke(*this);
  }
}

void VideoPlayer::Reflect(engine::TypeBuilder<VideoPlayer>& t) {
  t.Field("url", &VideoPlayer::url)
      .Field("playOnAwake", &VideoPlayer::playOnAwake)
      .Field("playWhenPrepared", &VideoPlayer::playWhenPrepared)
      .Field("isLooping", &VideoPlayer::isLooping)
      .Field("audioOutputMode", &VideoPlayer::audioOutputMode)
      .Field("volume", &VideoPlayer::volume)
      .Field("audioGroup", &VideoPlayer::audioGroup)
      .Field("targetCamera", &VideoPlayer::targetCamera)
      .Field("sendFrameReadyEvents", &VideoPlayer::sendFrameReadyEvents);
  // Operations can be run by name, as the call steps of a UI flow do.
  t.Operation("Prepare", &VideoPlayer::Prepare).Operation("Play", &VideoPlayer::Play);
  t.Operation("Pause", &VideoPlayer::Pause).Operation("Stop", &VideoPlayer::Stop);
}

void RegisterVideoTypes() { engine::TypeRegistry::Register<VideoPlayer>("VideoPlayer"); }

}  // namespace video
