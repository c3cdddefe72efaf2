/*
 * Reads and writes images through the stb libraries. Load() and Decode() expand every source to
 * four channels and fill out only on success, while WritePng() keeps the image's own channel
 * count.
 */
#include "render/ImageData.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <climits>
#include <cstring>

namespace render {

bool ImageData::Load(const std::string& path, ImageData& out, std::string& error) {
  int w = 0, h = 0, n = 0;
  // The last argument forces RGBA output; n receives the file's own channel count and is not used.
  stbi_uc* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) {
    error = "ImageData::Load(): cannot read " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return false;
  }
  out.width = w;
  out.height = h;
  out.channels = 4;
  // Widening to size_t first keeps the product from overflowing int on large images.
  out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool ImageData::Decode(const uint8_t* bytes, size_t size, ImageData& out, std::string& error) {
  // stb takes the length as an int, so larger buffers are refused before the cast below.
  if (size == 0 || size > static_cast<size_t>(INT_MAX)) {
    error = "ImageData::Decode(): no image data";
    return false;
  }
  int w = 0, h = 0, n = 0;
  stbi_uc* data = stbi_load_from_memory(bytes, static_cast<int>(size), &w, &h, &n, 4);
  if (!data) {
    error = std::string("ImageData::Decode(): ") + (stbi_failure_reason() ? stbi_failure_reason() : "unknown");
    return false;
  }
  out.width = w;
  out.height = h;
  out.channels = 4;
  out.pixels.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool ImageData::WritePng(const std::string& path, std::string& error) const {
  // Guards against a buffer shorter than its stated size, which stb would read past.
  if (empty() || pixels.size() < static_cast<size_t>(width) * height * channels) {
    error = "ImageData::WritePng(): no pixels";
    return false;
  }
  // The stride is width * channels, so rows must be packed without padding.
  if (!stbi_write_png(path.c_str(), width, height, channels, pixels.data(), width * channels)) {
    error = "ImageData::WritePng(): cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace render
