#pragma once
// The engine's video player component: plays a video file or an http/https address through FFmpeg.
// Demuxing and decoding run on worker threads; decoded frames reach the main thread through a bounded
// queue and are shown by the renderer in the target camera's view (fitted, letterboxed); the sound plays
// through our mixer, and the sound's clock is the master the picture follows. Notifications are raised
// on the main thread, from the component's frame step.
//
// Use: set `url`, `Prepare()` (asynchronous; `prepareCompleted` or `errorReceived` follows), `Play()`
// (also prepares when not yet prepared), `Pause()`, `Stop()` (drops the stream; a later Play prepares
// again). `SetFrame(n)` seeks to frame n exactly, playing or paused; with `sendFrameReadyEvents` on,
// `frameReady(n)` reports every frame shown, the sought one included. While the application is paused
// the video holds still (sound included) and `isPlaying()` is false; it plays on at the resume when it
// was playing or asked to play, and stays as it was otherwise.

#include "engine/Camera.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/TypeRegistry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace video {

// Where the sound goes: nowhere, or straight into the mixer (into `audioGroup`, at `volume`).
enum class VideoAudioOutputMode { None = 0, Direct = 1 };

// A decoded picture as shown: RGBA8, rows from the top.
struct VideoPicture {
  int width = 0;
  int height = 0;
  int64_t frame = -1;
  double time = 0.0;  // presentation time in seconds from the start of the video
  std::vector<uint8_t> pixels;
};

// Figures for tests and benchmarks.
struct VideoPlayerStats {
  size_t queueHighWater = 0;    // most decoded frames ever waiting at once
  int64_t framesDecoded = 0;
  int64_t framesShown = 0;
  int64_t framesDropped = 0;    // decoded but never shown (late, or from before a seek)
  // How far the sound's clock lay outside the shown frame's time on screen at the last frame step
  // (seconds; 0 when the frame due is shown, negative when the picture is ahead).
  double lastAvOffset = 0.0;
  double maxAvOffset = 0.0;     // largest |offset| while playing since the last prepare or seek
};

class VideoPlayer : public engine::Component {
 public:
  VideoPlayer();
  ~VideoPlayer() override;

  // Settings (scene data).
  std::string url;                  // a file path or an http/https address
  bool playOnAwake = false;         // plays (preparing first) when the component starts
  bool playWhenPrepared = false;    // plays on its own once preparation completes
  bool isLooping = false;           // at the end, start again from frame 0 (loopPointReached is raised either way)
  VideoAudioOutputMode audioOutputMode = VideoAudioOutputMode::Direct;
  float volume = 1.0f;
  std::string audioGroup;           // the mix group the sound plays into; empty: the master
  engine::Ref<engine::Camera> targetCamera;  // the camera whose view shows the video
  bool sendFrameReadyEvents = false;

  // Notifications (main thread).
  engine::Event<VideoPlayer&> prepareCompleted;
  engine::Event<VideoPlayer&> loopPointReached;
  engine::Event<VideoPlayer&, const std::string&> errorReceived;
  engine::Event<VideoPlayer&, int64_t> frameReady;

  void Prepare();
  void Play();
  void Pause();
  void Stop();

  bool isPrepared() const;
  bool isPlaying() const;
  bool isPaused() const;
  // Index of the frame shown; -1 before the first.
  int64_t frame() const;
  // Seeks to the frame (clamped to the video): shown as soon as it is decoded, in whatever state.
  void SetFrame(int64_t frame);
  uint64_t frameCount() const;
  float frameRate() const;
  // Playback time in seconds (of the frame shown, or of the clock while playing).
  double time() const;
  double length() const;  // seconds
  int width() const;
  int height() const;
  // The picture shown, or null.
  const VideoPicture* picture() const;
  const VideoPlayerStats& stats() const;

  static void Reflect(engine::TypeBuilder<VideoPlayer>& t);

  struct Impl;

 protected:
  void Start() override;
  void Update() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationPause(bool paused) override;

 private:
  std::unique_ptr<Impl> impl_;
};

// Registers the component type for scene data.
void RegisterVideoTypes();

}  // namespace video
