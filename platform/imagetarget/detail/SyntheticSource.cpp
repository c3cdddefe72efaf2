/*
 * Loads a script up front, then renders one frame of it per read, together with its ground truth,
 * until the frame count is reached.
 */
#include "imagetarget/detail/SyntheticSource.h"

#include "engine/Log.h"

namespace imagetarget::detail {

std::unique_ptr<CameraSource> SyntheticSource::Open(const std::string& path) {
  std::string error;
  auto script = SyntheticScript::Load(path, &error);
  if (!script) {
    engine::Log::Error("CameraSource::Open(): synthetic " + error);
    return nullptr;
  }
  return std::unique_ptr<CameraSource>(new SyntheticSource(path, std::move(*script)));
}

bool SyntheticSource::Read(CameraFrame& frame) {
  if (index_ >= script_.FrameCount()) {
    ReportEnd("ended after " + std::to_string(index_) + " frames");
    return false;
  }
  frame = CameraFrame{};
  // Time, picture and truth below use frame.index, since index_ has already moved on to the next
  // frame.
  frame.index = index_++;
  frame.timestamp = frame.index / script_.Fps();
  frame.image = script_.Render(frame.index, &frame.truth);
  frame.hasTruth = true;
  return true;
}

}  // namespace imagetarget::detail
