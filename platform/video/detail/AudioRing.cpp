/*
 * Hands decoded stereo sound from a pushing thread to a reading one, as chunks counted in frames
 * of two floats. One mutex guards the queue, the clock and the flags, and one condition variable
 * wakes both a Push waiting for room and a WaitFor caller. Reset sets the serial that later Push
 * and SetEnded calls must match. Read moves the clock that PlayedTime reports.
 */
#include "video/detail/AudioRing.h"

#include <algorithm>
#include <chrono>

namespace video::detail {

size_t AudioRing::Read(float* out, size_t frames) {
  std::lock_guard lock(mutex_);
  // Does not wait for more sound: when the chunks run out, the count returned is short and the
  // rest of `out` stays untouched.
  size_t done = 0;
  while (done < frames && !chunks_.empty()) {
    Chunk& c = chunks_.front();
    const size_t have = c.samples.size() / 2 - c.offset;
    const size_t take = std::min(have, frames - done);
    std::copy_n(c.samples.data() + c.offset * 2, take * 2, out + done * 2);
    c.offset += take;
    done += take;
    buffered_ -= take;
    played_ = c.time + static_cast<double>(c.offset) / audio::kSampleRate;
    if (c.offset * 2 >= c.samples.size()) chunks_.pop_front();
  }
  if (done) cv_.notify_all();
  return done;
}

bool AudioRing::Push(int serial, double time, std::vector<float> samples) {
  std::unique_lock lock(mutex_);
  const size_t frames = samples.size() / 2;
  // An empty ring takes a chunk of whatever size; otherwise one larger than the capacity would
  // wait forever.
  cv_.wait(lock, [&] { return closed_ || serial != serial_ || buffered_ == 0 || buffered_ + frames <= capacity_; });
  if (closed_ || serial != serial_ || frames == 0) return !closed_ && serial == serial_;
  // After running dry the clock jumps to the new chunk's start, so a gap in the sound is not
  // counted as played.
  if (chunks_.empty() && buffered_ == 0) played_ = time;
  chunks_.push_back({time, std::move(samples)});
  buffered_ += frames;
  cv_.notify_all();
  return true;
}

void AudioRing::Reset(int serial, double time) {
  std::lock_guard lock(mutex_);
  chunks_.clear();
  buffered_ = 0;
  serial_ = serial;
  played_ = time;
  endedSerial_ = false;
  cv_.notify_all();
}

void AudioRing::SetEnded(int serial) {
  std::lock_guard lock(mutex_);
  // A late end mark from before a Reset must not end the new serial.
  if (serial == serial_) endedSerial_ = true;
  cv_.notify_all();
}

void AudioRing::Close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  cv_.notify_all();
}

double AudioRing::PlayedTime() const {
  std::lock_guard lock(mutex_);
  return played_;
}

size_t AudioRing::BufferedFrames() const {
  std::lock_guard lock(mutex_);
  return buffered_;
}

bool AudioRing::ended() const {
  std::lock_guard lock(mutex_);
  return endedSerial_ && buffered_ == 0;
}

bool AudioRing::WaitFor(size_t frames, int timeoutMs) {
  std::unique_lock lock(mutex_);
  return cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                      [&] { return closed_ || endedSerial_ || buffered_ >= std::min(frames, capacity_); });
}

}  // namespace video::detail
