#pragma once
// Pixels in memory, RGBA8 or single-channel, rows from the top. Read from PNG or JPEG, written as PNG.

#include <cstdint>
#include <string>
#include <vector>

namespace render {

struct ImageData {
  int width = 0;
  int height = 0;
  int channels = 4;  // 1, 3 or 4
  std::vector<uint8_t> pixels;

  bool empty() const { return width <= 0 || height <= 0; }
  const uint8_t* At(int x, int y) const { return pixels.data() + (static_cast<size_t>(y) * width + x) * channels; }

  // RGBA8 from a PNG or JPEG file; false with an error text.
  static bool Load(const std::string& path, ImageData& out, std::string& error);
  static bool Decode(const uint8_t* bytes, size_t size, ImageData& out, std::string& error);
  bool WritePng(const std::string& path, std::string& error) const;
};

}  // namespace render
