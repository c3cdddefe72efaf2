#pragma once
// Reads the frame index that the sample videos carry as a bar code (scripts/make-sample-videos) from a
// drawn frame in which the picture is fitted into the screen, letterboxed.

#include "render/ImageData.h"

#include <algorithm>
#include <cstdint>

namespace videotest {

// 12 blocks across the bottom eighth of the picture, block k white when bit k is set; -1 when a block
// is neither clearly white nor black (no picture there).
inline int SampleFrameIndex(const render::ImageData& shot, int videoWidth, int videoHeight) {
  const double scale = std::min(static_cast<double>(shot.width) / videoWidth, static_cast<double>(shot.height) / videoHeight);
  const double w = videoWidth * scale, h = videoHeight * scale;
  const double x0 = (shot.width - w) / 2, y0 = (shot.height - h) / 2;  // rows from the top
  const int y = static_cast<int>(y0 + h - h / 16);
  int index = 0;
  for (int k = 0; k < 12; ++k) {
    const int x = static_cast<int>(x0 + (k + 0.5) * w / 12);
    const uint8_t* p = shot.At(x, y);
    const int level = std::max({p[0], p[1], p[2]});
    if (level > 190) {
      index |= 1 << k;
    } else if (level > 64) {
      return -1;
    }
  }
  return index;
}

}  // namespace videotest
