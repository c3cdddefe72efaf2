#pragma once
// The developer overlay (Dear ImGui): frame time and rate with a graph, figures the app hands in
// (the AR engine's), the last log lines, and buttons the app wires up (reset the tracker, restart the
// scene, take a screenshot) beside the shadow-quality switch. F1 or Toggle() shows and hides it.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace render {

class DevOverlay {
 public:
  static DevOverlay& Instance();

  struct Actions {
    std::function<void()> resetTracker;
    std::function<void()> restartScene;
    std::function<void()> screenshot;
    std::function<std::vector<std::pair<std::string, std::string>>()> figures;
  };
  // Needs the render system started with a GL device; joins it as its overlay.
  bool Start(Actions actions, std::string& error);
  void Stop();
  void SetVisible(bool visible) { visible_ = visible; }
  bool visible() const { return visible_; }
  void Toggle() { visible_ = !visible_; }

 private:
  DevOverlay() = default;
  void Draw();
  Actions actions_;
  bool started_ = false;
  bool visible_ = false;
  int logSink_ = 0;
  std::mutex logMutex_;  // the sink runs on whichever thread logs (web workers, a loopback server)
  std::deque<std::string> logLines_;
  std::vector<float> frameMs_;
  size_t frameCursor_ = 0;
  int shadowChoice_ = 1;
};

}  // namespace render
