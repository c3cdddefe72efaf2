#pragma once
// Pictures that components show in a camera's view (a video player's current frame): the renderer
// draws a camera's picture behind everything it draws, fitted inside its view (letterboxed, never
// cropped or stretched) on the camera's clear colour. Main thread only.

#include "engine/Object.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace render {

struct CameraPicture {
  std::shared_ptr<const std::vector<uint8_t>> pixels;  // RGBA8, rows from the top
  int width = 0, height = 0;
  uint64_t id = 0;  // a new id means new pixels
};

class CameraPictures {
 public:
  static void Show(engine::ObjectHandle camera, CameraPicture picture);
  static void Clear(engine::ObjectHandle camera);
  static const CameraPicture* Find(engine::ObjectHandle camera);
  static void ClearAll();

 private:
  static std::map<uint64_t, CameraPicture>& pictures();
};

}  // namespace render
