#pragma once
// FFmpeg behind the video player: opens a file or an http/https address and runs three worker
// threads: the demuxer (reads packets into a queue per stream, performs seeks), the video decoder
// (frames converted to RGBA into a queue of at most kMaxFrames) and the audio decoder (resampled to
// the mixer's format into an AudioRing). A seek bumps a serial: everything of an older serial is
// dropped wherever it is, and the decoders drop what lies before the sought frame, so the first
// frame of a serial is the sought frame itself. Blocking reads are cut short when the decoder stops.

#include "video/detail/AudioRing.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace video::detail {

constexpr size_t kMaxFrames = 8;

struct MediaInfo {
  int width = 0, height = 0;
  double frameRate = 0.0;
  int64_t frameCount = 0;
  double duration = 0.0;  // seconds
  bool hasAudio = false;
  std::string videoCodec;
};

struct DecodedFrame {
  int serial = 0;
  int64_t index = 0;
  double time = 0.0;  // seconds from the start of the video
  int width = 0, height = 0;
  std::shared_ptr<std::vector<uint8_t>> pixels;  // RGBA8
};

class MediaDecoder {
 public:
  // wantAudio: decode the sound track into the ring (when there is one).
  MediaDecoder(std::string url, bool wantAudio, int decoderThreads = 1);
  ~MediaDecoder();
  MediaDecoder(const MediaDecoder&) = delete;
  MediaDecoder& operator=(const MediaDecoder&) = delete;

  // Opening result: info once opened, or an error text. Both empty while opening.
  std::optional<MediaInfo> info() const;
  std::string error() const;
  // Waits (bounded) until opened or failed.
  void WaitOpened(int timeoutMs);

  // Starts a new serial at the frame (clamped); returns the serial.
  int Seek(int64_t frame);
  int serial() const;

  // The oldest frame of the current serial (older serials are dropped on the way), or null.
  const DecodedFrame* Front();
  void PopFront();
  size_t queued() const;
  // The video decoder has delivered every frame of the current serial.
  bool videoEnded() const;
  // Waits (bounded) until a frame of the current serial is queued after `after` frames, the video ended or failed.
  bool WaitForFrames(size_t after, int timeoutMs);

  AudioRing* audio() { return ring_.get(); }
  const std::shared_ptr<AudioRing>& audioRing() const { return ring_; }

  // Figures for the player's statistics.
  size_t queueHighWater() const;
  int64_t framesDecoded() const { return framesDecoded_; }
  int64_t framesDroppedInDecoder() const { return droppedInDecoder_; }

  struct Packet;
  struct PacketQueue;

 private:
  struct Ffmpeg;
  void DemuxLoop();
  void VideoLoop();
  void AudioLoop();
  bool Open();
  void Fail(const std::string& text);
  bool stopping() const { return stop_.load(); }

  std::string url_;
  bool wantAudio_;
  int decoderThreads_;
  std::unique_ptr<Ffmpeg> ff_;
  std::shared_ptr<AudioRing> ring_;

  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<MediaInfo> info_;
  std::string error_;
  bool opened_ = false;  // the decoders may start
  int serial_ = 0;
  int64_t seekFrame_ = 0;
  int handledSerial_ = 0;  // the demuxer's
  std::deque<DecodedFrame> frames_;
  int videoEndedSerial_ = -1;
  size_t highWater_ = 0;  // written by the video thread, under the lock
  std::atomic<int64_t> framesDecoded_{0};
  std::atomic<int64_t> droppedInDecoder_{0};
  std::atomic<bool> stop_{false};

  std::thread demuxer_, videoThread_, audioThread_;
};

}  // namespace video::detail
