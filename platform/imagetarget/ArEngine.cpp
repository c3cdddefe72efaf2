/*
 * Runs the image tracking inside the frame loop. OnFrame reads a camera frame and hands it to
 * ProcessFrame, which runs the tracker, sets the scene camera's projection, applies poses and then
 * sends found and lost to the registered targets. Targets are held by references that become empty
 * when the object is gone, and empty ones are removed at the end of ProcessFrame. Shutdown clears
 * the state so that Start can run again.
 */
#include "imagetarget/ArEngine.h"

#include "engine/Application.h"
#include "engine/Camera.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "imagetarget/CameraSource.h"
#include "imagetarget/ImageTargetBehaviour.h"
#include "imagetarget/ImageTracker.h"
#include "imagetarget/TargetDatabase.h"

#include <opencv2/core/version.hpp>

#include <algorithm>
#include <chrono>

namespace imagetarget {

ArEngine& ArEngine::Instance() {
  static ArEngine engine;
  return engine;
}

// Members are built in the order the header declares them, so database_ must stay declared before
// tracker_, which is given *database_.
ArEngine::ArEngine()
    : database_(std::make_unique<TargetDatabase>()),
      tracker_(std::make_unique<ImageTracker>(*database_)),
      lastResult_(std::make_unique<FrameResult>()),
      lastFrame_(std::make_unique<cv::Mat>()) {}

ArEngine::~ArEngine() = default;

std::string ArEngine::Version() const { return std::string(CATALIVE_VERSION) + " (OpenCV " + CV_VERSION + ")"; }

bool ArEngine::Start() {
  // A repeated Start keeps the camera already open, even if SetCameraSource has named another one
  // since; that takes effect only after Shutdown.
  if (started_) {
    // An engine reset drops every frame hook; a started engine joins the frame loop again.
    if (!engine::Engine::HasHook(hook_)) hook_ = engine::Engine::AddHook(engine::FramePhase::AR, [this] { OnFrame(); });
    return true;
  }
  // Without a source the engine still starts: OnFrame then returns at once, and frames can be
  // passed to ProcessFrame directly.
  if (!cameraSource_.empty()) {
    camera_ = imagetarget::CameraSource::Open(cameraSource_);
    if (!camera_) {
      engine::Log::Error("ArEngine::Start(): the camera '" + cameraSource_ + "' cannot be opened");
      return false;
    }
    engine::Log::Info("ArEngine: camera " + camera_->Description());
  }
  // Reached only when no camera was asked for or it has opened, so a failed Start leaves no hook
  // behind and can be tried again.
  hook_ = engine::Engine::AddHook(engine::FramePhase::AR, [this] { OnFrame(); });
  started_ = true;
  return true;
}

void ArEngine::Pause(bool paused) { paused_ = paused; }

// The flag also stops OnFrame from reading, so clearing it makes the next frame try the source
// again.
void ArEngine::ResetLog() { cameraEnded_ = false; }

void ArEngine::ShowPopup(const std::string& text, float seconds) {
  popupText_ = text;
  // A popup of 3 seconds shown at time 10 is visible while the clock is below 13. A newer popup
  // replaces the text and the deadline.
  popupUntil_ = engine::Time::timeAsDouble() + seconds;
  engine::Log::Info("[AR] " + text);
}

bool ArEngine::PopupVisible() const { return !popupText_.empty() && engine::Time::timeAsDouble() < popupUntil_; }

void ArEngine::SetTrackerSettings(const TrackerSettings& settings) { tracker_->SetSettings(settings); }

void ArEngine::Register(ImageTargetBehaviour& target) {
  engine::Ref<ImageTargetBehaviour> ref(&target);
  if (std::find(targets_.begin(), targets_.end(), ref) == targets_.end()) targets_.push_back(ref);
}

void ArEngine::Unregister(ImageTargetBehaviour& target) {
  engine::Ref<ImageTargetBehaviour> ref(&target);
  targets_.erase(std::remove(targets_.begin(), targets_.end(), ref), targets_.end());
}

void ArEngine::OnFrame() {
  if (!started_ || paused_ || !camera_ || cameraEnded_) return;
  CameraFrame frame;
  const auto start = std::chrono::steady_clock::now();
  const bool read = camera_->Read(frame);
  lastCameraMs_ = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!read) {
    cameraEnded_ = true;  // the source has said why, once
    return;
  }
  ProcessFrame(frame.image, frame.timestamp);
}

bool ArEngine::LastFrame(FrameView& out) const {
  const cv::Mat& m = *lastFrame_;
  if (m.empty() || m.depth() != CV_8U || (m.channels() != 1 && m.channels() != 3)) return false;
  // The view points into the pixels of lastFrame_, so use it before the next ProcessFrame or
  // Shutdown, which may release them.
  out = {m.data, m.cols, m.rows, m.channels(), m.step[0], frameId_};
  return true;
}

void ArEngine::ProcessFrame(const cv::Mat& frame, double timestamp) {
  *lastResult_ = tracker_->ProcessFrame(frame, timestamp);
  *lastFrame_ = frame;  // shares the pixels, no copy
  // Shutdown does not reset the id, so an id kept from before a restart does not match a new
  // frame.
  ++frameId_;
  // The scene's camera sees through the physical one, so pages and their buttons line up with the image.
  if (const auto intrinsics = tracker_->Intrinsics()) {
    if (engine::Camera* camera = engine::Camera::main()) {
      camera->SetCustomProjection(
          intrinsics->ScreenProjection(camera->pixelSize(), camera->nearClipPlane, camera->farClipPlane));
    }
  }
  // Handlers of found and lost may shut the engine down or process a frame of their own, which
  // replaces the last result, so work from a copy.
  const FrameResult result = *lastResult_;
  // Searches again for each pose and event instead of keeping pointers, because an earlier handler
  // may have destroyed or unregistered the target. If two targets share an id, the first
  // registered one gets everything.
  auto byId = [this](TargetId id) -> ImageTargetBehaviour* {
    for (auto& ref : targets_) {
      if (ImageTargetBehaviour* t = ref.Get(); t && t->targetId() == id) return t;
    }
    return nullptr;
  };
  // Poses first, so a page that is found this frame shows up where it is.
  for (const auto& tracked : result.targets) {
    if (ImageTargetBehaviour* t = byId(tracked.id); t && tracked.pose.valid) t->ApplyPose(tracked.pose);
  }
  for (const auto& event : result.events) {
    ImageTargetBehaviour* t = byId(event.id);
    if (!t) continue;
    if (event.kind == TargetEventKind::Found) {
      t->NotifyFound();
    } else {
      t->NotifyLost();
    }
  }
  targets_.erase(std::remove_if(targets_.begin(), targets_.end(), [](const auto& r) { return !r; }), targets_.end());
}

void ArEngine::Shutdown() {
  if (hook_) engine::Engine::RemoveHook(hook_);
  // Zero stands for no hook, so a second Shutdown does not remove it again.
  hook_ = 0;
  started_ = false;
  paused_ = false;
  cameraEnded_ = false;
  // cameraSource_ is kept, so the next Start opens the same source from scratch.
  camera_.reset();
  targets_.clear();
  tracker_->Reset();
  database_->Clear();
  *lastResult_ = {};
  *lastFrame_ = cv::Mat();
  popupText_.clear();
  popupUntil_ = -1.0;
}

}  // namespace imagetarget
