#pragma once
// A sound decoded into memory: interleaved stereo floats at the mixer's rate. WAV and Ogg Vorbis (any
// format libsndfile reads); mono is spread to both sides, other rates are resampled linearly.

#include <memory>
#include <string>
#include <vector>

namespace audio {

constexpr int kSampleRate = 48000;

struct ClipData {
  std::vector<float> samples;  // left, right, left, right, ...
  size_t frames() const { return samples.size() / 2; }
  // Null with an error text when the file cannot be read.
  static std::shared_ptr<const ClipData> Load(const std::string& path, std::string& error);
};

}  // namespace audio
