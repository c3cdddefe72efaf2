/*
 * Decodes a whole sound file into memory and converts it to stereo at the mixer's rate, so that
 * mixing needs neither file access nor rate conversion per voice. Load reads the frames as floats,
 * then builds each output frame by interpolating between two source frames.
 */
#include "audio/ClipData.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace audio {

std::shared_ptr<const ClipData> ClipData::Load(const std::string& path, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    error = "ClipData::Load(): cannot read " + path + ": " + sf_strerror(nullptr);
    return nullptr;
  }
  // Checked before the buffer is sized from these numbers; the upper limit is 86.4 million frames,
  // 30 minutes at 48 kHz.
  if (info.channels <= 0 || info.samplerate <= 0 || info.frames < 0 || info.frames > 48000LL * 60 * 30) {
    sf_close(file);
    error = "ClipData::Load(): " + path + " has no usable sound";
    return nullptr;
  }
  std::vector<float> raw(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  const sf_count_t got = sf_readf_float(file, raw.data(), info.frames);
  sf_close(file);
  // Keeps just the frames really read, so a file shorter than its header says does not end in
  // silence.
  raw.resize(static_cast<size_t>(std::max<sf_count_t>(got, 0)) * static_cast<size_t>(info.channels));
  const size_t frames = raw.size() / static_cast<size_t>(info.channels);
  auto at = [&](size_t frame, int side) {
    const size_t base = frame * static_cast<size_t>(info.channels);
    // Mono feeds both sides; with more than two channels the first two are used.
    return info.channels == 1 ? raw[base] : raw[base + static_cast<size_t>(std::min(side, info.channels - 1))];
  };
  auto clip = std::make_shared<ClipData>();
  const double ratio = static_cast<double>(info.samplerate) / kSampleRate;
  const auto outFrames = static_cast<size_t>(std::floor(frames / ratio));
  clip->samples.resize(outFrames * 2);
  for (size_t i = 0; i < outFrames; ++i) {
    // A 24000 Hz file has ratio 0.5, so output frame 3 reads position 1.5, halfway between source
    // frames 1 and 2.
    const double src = i * ratio;
    const auto i0 = static_cast<size_t>(src);
    const size_t i1 = std::min(i0 + 1, frames - 1);
    const auto t = static_cast<float>(src - static_cast<double>(i0));
    for (int side = 0; side < 2; ++side) clip->samples[i * 2 + static_cast<size_t>(side)] = at(i0, side) * (1 - t) + at(i1, side) * t;
  }
  return clip;
}

}  // namespace audio
