#include "video/VideoPlayer.h"

#include "engine/FieldCodec.h"

namespace video {

// The first cut: settings and state only; the FFmpeg pipeline follows.
struct VideoPlayer::Impl {
  bool prepared = false, playing = false, paused = false;
  int64_t frame = -1;
  VideoPlayerStats stats;
};

VideoPlayer::VideoPlayer() : impl_(std::make_unique<Impl>()) {}
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Prepare() {}
void VideoPlayer::Play() { impl_->playing = true; impl_->paused = false; }
void VideoPlayer::Pause() { impl_->playing = false; impl_->paused = true; }
void VideoPlayer::Stop() { impl_->playing = impl_->paused = impl_->prepared = false; impl_->frame = -1; }
bool VideoPlayer::isPrepared() const { return impl_->prepared; }
bool VideoPlayer::isPlaying() const { return impl_->playing; }
bool VideoPlayer::isPaused() const { return impl_->paused; }
int64_t VideoPlayer::frame() const { return impl_->frame; }
void VideoPlayer::SetFrame(int64_t) {}
uint64_t VideoPlayer::frameCount() const { return 0; }
float VideoPlayer::frameRate() const { return 0.0f; }
double VideoPlayer::time() const { return 0.0; }
double VideoPlayer::length() const { return 0.0; }
int VideoPlayer::width() const { return 0; }
int VideoPlayer::height() const { return 0; }
const VideoPicture* VideoPlayer::picture() const { return nullptr; }
const VideoPlayerStats& VideoPlayer::stats() const { return impl_->stats; }
void VideoPlayer::Start() {}
void VideoPlayer::Update() {}
void VideoPlayer::OnDisable() {}
void VideoPlayer::OnDestroy() {}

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
  t.Operation("Prepare", &VideoPlayer::Prepare).Operation("Play", &VideoPlayer::Play);
  t.Operation("Pause", &VideoPlayer::Pause).Operation("Stop", &VideoPlayer::Stop);
}

void RegisterVideoTypes() { engine::TypeRegistry::Register<VideoPlayer>("VideoPlayer"); }

}  // namespace video
