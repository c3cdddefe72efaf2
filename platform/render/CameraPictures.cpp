/*
 * Keeps a single map from camera handle to the picture shown for that camera, where a later Show
 * replaces the earlier picture.
 */
#include "render/CameraPictures.h"

namespace render {

namespace {
// Slot 3, generation 2 gives 0x300000002, so handles that share a slot but differ in generation
// stay apart.
uint64_t Key(engine::ObjectHandle h) { return (static_cast<uint64_t>(h.slot) << 32) | h.generation; }
}  // namespace

std::map<uint64_t, CameraPicture>& CameraPictures::pictures() {
  static std::map<uint64_t, CameraPicture> map;
  return map;
}

void CameraPictures::Show(engine::ObjectHandle camera, CameraPicture picture) {
  if (camera.slot == 0) return;
  pictures()[Key(camera)] = std::move(picture);
}

void CameraPictures::Clear(engine::ObjectHandle camera) { pictures().erase(Key(camera)); }

// The pointer goes stale once the entry is erased.
const CameraPicture* CameraPictures::Find(engine::ObjectHandle camera) {
  auto it = pictures().find(Key(camera));
  return it == pictures().end() || !it->second.pixels ? nullptr : &it->second;
}

void CameraPictures::ClearAll() { pictures().clear(); }

}  // namespace render
