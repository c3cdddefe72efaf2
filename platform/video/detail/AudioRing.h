#pragma once
// The decoded sound between the audio decoder (worker thread) and the mixer (sound thread): chunks of
// stereo floats at the mixer's rate with their start times, bounded, tagged with the seek serial so
// sound from before a seek never plays. Its reading position is the master clock: only sound that
// was there counts, so the clock waits while the stream stalls.

#include "audio/Mixer.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <vector>

namespace video::detail {

class AudioRing : public audio::SampleStream {
 public:
  explicit AudioRing(size_t capacityFrames) : capacity_(capacityFrames) {}

  size_t Read(float* out, size_t frames) override;

  // Waits while full; false when the chunk is stale (an older serial) or the ring was closed.
  bool Push(int serial, double time, std::vector<float> samples);
  // Drops everything and starts the clock at the given time for the new serial.
  void Reset(int serial, double time);
  void SetEnded(int serial);
  void Close();

  double PlayedTime() const;      // seconds: the time of the next frame to be read
  size_t BufferedFrames() const;
  bool ended() const;             // the decoder is done for the current serial and all was read
  // Waits (bounded) until at least `frames` are buffered or the stream ended; false on time-out.
  bool WaitFor(size_t frames, int timeoutMs);

 private:
  struct Chunk {
    double time;
    std::vector<float> samples;
    size_t offset = 0;  // frames already read
  };
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<Chunk> chunks_;
  size_t capacity_;
  size_t buffered_ = 0;
  int serial_ = 0;
  double played_ = 0.0;
  bool endedSerial_ = false;
  bool closed_ = false;
};

}  // namespace video::detail
