#pragma once
// The AR engine as the app sees it: start, version, pause and resume, the on-screen message popup,
// and the per-frame work that feeds camera frames to the tracker and tells each page object when it
// is found or lost and where it is. One process-wide instance.

#include "engine/Object.h"

#include <memory>
#include <string>
#include <vector>

// The app's code includes this header, so it names the vision types without their headers.
namespace cv {
class Mat;
}

namespace imagetarget {

class CameraSource;
class ImageTargetBehaviour;
class ImageTracker;
class TargetDatabase;
struct FrameResult;
struct TrackerSettings;

class ArEngine {
 public:
  static ArEngine& Instance();
  static constexpr const char* kName = "Catalive Image Targets";

  // The camera to open at start ("webcam:0", "file:...", "synthetic:..."); empty: no camera.
  void SetCameraSource(std::string source) { cameraSource_ = std::move(source); }
  const std::string& CameraSource() const { return cameraSource_; }

  // Sets up the target database and tracker, opens the camera and joins the frame loop. False (with an
  // error line) when the configured camera cannot be opened.
  bool Start();
  bool IsStarted() const { return started_; }
  std::string Version() const;

  void Pause(bool paused);
  bool IsPaused() const { return paused_; }
  // Forgets what the engine has reported once, so a new run reports it again.
  void ResetLog();

  // A message shown over the camera image for a while (logged in a headless run).
  void ShowPopup(const std::string& text, float seconds);
  bool PopupVisible() const;
  const std::string& PopupText() const { return popupText_; }

  TargetDatabase& Database() { return *database_; }
  ImageTracker& Tracker() { return *tracker_; }
  void SetTrackerSettings(const TrackerSettings& settings);

  // Page objects announce themselves so frames can be routed to them.
  void Register(ImageTargetBehaviour& target);
  void Unregister(ImageTargetBehaviour& target);

  // One camera frame through the tracker, with found and lost sent and poses set. The frame hook calls it
  // with the camera's next frame; tests call it with frames of their own.
  void ProcessFrame(const cv::Mat& frame, double timestamp);
  const FrameResult& LastResult() const { return *lastResult_; }
  // Time the camera source took to deliver the last frame the hook read (a synthetic camera draws it).
  double LastCameraMs() const { return lastCameraMs_; }
  // The camera frame last processed, for drawing it behind the scene: 8-bit pixels (3 channels in
  // blue, green, red order, or 1 for grey), rows from the top; the id changes with every frame.
  struct FrameView {
    const unsigned char* pixels = nullptr;
    int width = 0, height = 0, channels = 0;
    size_t stride = 0;
    unsigned long long id = 0;
  };
  bool LastFrame(FrameView& out) const;

  // Leaves the frame loop and forgets targets, camera and state (tests, shut-down).
  void Shutdown();

 private:
  ArEngine();
  ~ArEngine();
  void OnFrame();

  std::unique_ptr<TargetDatabase> database_;
  std::unique_ptr<ImageTracker> tracker_;
  std::unique_ptr<imagetarget::CameraSource> camera_;
  std::unique_ptr<FrameResult> lastResult_;
  std::unique_ptr<cv::Mat> lastFrame_;
  unsigned long long frameId_ = 0;
  double lastCameraMs_ = 0;
  std::string cameraSource_;
  std::vector<engine::Ref<ImageTargetBehaviour>> targets_;
  std::string popupText_;
  double popupUntil_ = -1.0;
  int hook_ = 0;
  bool started_ = false;
  bool paused_ = false;
  bool cameraEnded_ = false;
};

}  // namespace imagetarget
